/*
 * Reads the ESC/POS printer settings of the DANFE from one ini section and hands them to a printer
 * object. PORTA decides how far the reading goes: ler() takes it first and, when it is blank,
 * returns with the other members at their defaults. Otherwise the listed names go through
 * posicao() and the numbers through numero(); both turn a blank into the default and throw on a
 * bad value. aplicar() then copies the result into the printer.
 */
#include "ConfiguracaoDanfePos.h"

#include "settings/IniFile.h"
#include "device/TefError.h"

namespace tkavlo::receipt {

namespace {

const QString kSecao = QStringLiteral("DANFE_POS");

// A name of the list (any letter case) or its position; `padrao` when empty.
int posicao(const IniFile &ini, const QString &chave, const QStringList &nomes, int padrao)
{
    const QString valor = ini.readString(kSecao, chave).trimmed();
    if (valor.isEmpty())
        return padrao;
    // Names are tried before positions, so the text is read as an index when no name matches it.
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].compare(valor, Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int n = valor.toInt(&ok);
    if (ok && n >= 0 && n < nomes.size())
        return n;
    throw tef::TefError(QStringLiteral("Valor inválido em [%1] %2 de travek.ini: \"%3\" (use um de: %4)")
                            .arg(kSecao, chave, valor, nomes.join(QStringLiteral(", "))));
}

// Both limits are accepted: COLUNAS takes 20 and 200, while 19 throws, as does "48x", which
// toInt() rejects as a whole.
int numero(const IniFile &ini, const QString &chave, int minimo, int maximo, int padrao)
{
    const QString valor = ini.readString(kSecao, chave).trimmed();
    if (valor.isEmpty())
        return padrao;
    bool ok = false;
    const int n = valor.toInt(&ok);
    if (!ok || n < minimo || n > maximo)
        throw tef::TefError(QStringLiteral("Valor inválido em [%1] %2 de travek.ini: \"%3\" (de %4 a %5)")
                                .arg(kSecao, chave, valor)
                                .arg(minimo)
                                .arg(maximo));
    return n;
}

} // namespace

ConfiguracaoDanfePos ConfiguracaoDanfePos::ler(const QString &arquivoIni)
{
    const IniFile ini(arquivoIni);
    ConfiguracaoDanfePos c;
    c.porta = ini.readString(kSecao, QStringLiteral("PORTA")).trimmed();
    // With PORTA blank, a wrong MODELO or COLUNAS raises no error, because those keys are not
    // read.
    if (!c.ativa())
        return c;
    // posicao() gives an index into the name list, so the cast is right as long as that list
    // follows the enum's order from zero.
    c.modelo = static_cast<tef::TPosPrinterModelo>(
        posicao(ini, QStringLiteral("MODELO"), tef::nomesModelosPosPrinter(), c.modelo));
    c.pagina = static_cast<tef::TPosPaginaCodigo>(
        posicao(ini, QStringLiteral("PAGINA_CODIGO"), tef::nomesPaginasCodigo(), c.pagina));
    c.colunas = numero(ini, QStringLiteral("COLUNAS"), 20, 200, c.colunas);
    c.serial = ini.readString(kSecao, QStringLiteral("SERIAL")).trimmed();
    c.linhasEntreCupons = numero(ini, QStringLiteral("LINHAS_ENTRE_CUPONS"), 0, 255, c.linhasEntreCupons);
    c.espacoLinhas = numero(ini, QStringLiteral("ESPACO_LINHAS"), 0, 255, c.espacoLinhas);
    return c;
}

void ConfiguracaoDanfePos::aplicar(tef::TPosPrinter &impressora) const
{
    impressora.Porta = porta;
    impressora.Modelo = modelo;
    impressora.PaginaDeCodigo = pagina;
    impressora.ColunasFonteNormal = colunas;
    impressora.LinhasEntreCupons = linhasEntreCupons;
    impressora.EspacoEntreLinhas = espacoLinhas;
    impressora.Device.setParamsString(serial);
}

} // namespace tkavlo::receipt
