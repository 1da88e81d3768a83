// The console's settings file and the configuration of the engine and printer.
#include "TFormPrincipal.h"
#include "device/TefError.h"

#include "settings/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace tkavlo::tef {

namespace {
// LerConfiguracao and GravarConfiguracao share these section names, but each spells out its keys
// on its own. A key renamed in one must be renamed in the other, or the saved value is not found
// at the next load.
const QString kTEF = QStringLiteral("TEF"), kSwHouse = QStringLiteral("SwHouse"),
              kAplicacao = QStringLiteral("Aplicacao"), kEstab = QStringLiteral("Estabelecimento"),
              kPosPrinter = QStringLiteral("PosPrinter");

// A missing key keeps `padrao`.
QString texto(const IniFile &ini, const QString &secao, const QString &chave, const QString &padrao)
{
    // A key stored empty counts as missing, so a company name that was cleared and saved comes
    // back as `padrao`.
    const QString v = ini.readString(secao, chave);
    return v.isEmpty() ? padrao : v;
}
// Clamps a stored position to the list, with -1 meaning nothing selected. With five entries, 9
// becomes 4 and -7 becomes -1; an empty list gives -1.
void posicao(QComboBox *c, int indice) { c->setCurrentIndex(qBound(-1, indice, c->count() - 1)); }
} // namespace

// Fills the page's widgets only, apart from the device parameters, which go straight to the
// printer. The engine and the printer take up the loaded values when ConfigurarTEF and
// ConfigurarPosPrinter read the widgets.
void TFormPrincipal::LerConfiguracao()
{
    AdicionarLinhaLog(QStringLiteral("- LerConfiguracao"));
    const IniFile ini(arquivoConfiguracao());
    // The simulator is the model of a fresh installation (no vendor library ships here).
    posicao(cbxGP, ini.readInteger(kTEF, QStringLiteral("GP"), tefApiSimulador));
    // Position 1 is qrapiAuto in the table that ConfigurarTEF uses.
    posicao(cbxQRCode, ini.readInteger(kTEF, QStringLiteral("QRCode"), 1));
    // Read without a fallback, unlike the text fields below: an empty value clears the field, so a
    // log path can be removed for good.
    edLog->setText(ini.readString(kTEF, QStringLiteral("Log")));
    posicao(cbxImpressaoViaCliente, ini.readInteger(kTEF, QStringLiteral("ImpressaoViaCliente"), 0));
    posicao(cbxTransacaoPendente, ini.readInteger(kTEF, QStringLiteral("TransacaoPendente"), 0));
    posicao(cbxTransacaoPendenteInicializacao, ini.readInteger(kTEF, QStringLiteral("TransacaoPendenteInicializacao"), 1));
    cbAutoAtendimento->setChecked(ini.readBool(kTEF, QStringLiteral("AutoAtendimento"), false));
    cbImprimirViaReduzida->setChecked(ini.readBool(kTEF, QStringLiteral("ImprimirViaReduzida"), false));
    cbConfirmarAutomaticamente->setChecked(ini.readBool(kTEF, QStringLiteral("ConfirmarAutomaticamente"), true));
    cbSuportaDesconto->setChecked(ini.readBool(kTEF, QStringLiteral("SuportaDesconto"), true));
    cbSuportaSaque->setChecked(ini.readBool(kTEF, QStringLiteral("SuportaSaque"), true));
    // The fallback in this group is what the field already shows, so a load from a file without
    // these keys leaves the current text in place.
    edRazaoSocial->setText(texto(ini, kSwHouse, QStringLiteral("RazaoSocial"), edRazaoSocial->text()));
    edSHCNPJ->setText(texto(ini, kSwHouse, QStringLiteral("CNPJ"), edSHCNPJ->text()));
    edAplicacaoNome->setText(texto(ini, kAplicacao, QStringLiteral("Nome"), edAplicacaoNome->text()));
    edAplicacaoVersao->setText(texto(ini, kAplicacao, QStringLiteral("Versao"), edAplicacaoVersao->text()));
    edEstabRazao->setText(texto(ini, kEstab, QStringLiteral("RazaoSocial"), edEstabRazao->text()));
    edEstabCNPJ->setText(texto(ini, kEstab, QStringLiteral("CNPJ"), edEstabCNPJ->text()));
    posicao(cbxModeloPosPrinter, ini.readInteger(kPosPrinter, QStringLiteral("Modelo"), 1));
    // The port is kept as text, not as a position, so the saved choice does not depend on the
    // order of the port list.
    cbxPorta->setCurrentText(texto(ini, kPosPrinter, QStringLiteral("Porta"), m_posPrinter.Porta));
    posicao(cbxPagCodigo, ini.readInteger(kPosPrinter, QStringLiteral("PaginaDeCodigo"), 2));
    // These parameters have no widget on the page. They live in the device object, and
    // GravarConfiguracao takes them back from there.
    m_posPrinter.Device.setParamsString(ini.readString(kPosPrinter, QStringLiteral("ParamsString")));
    seColunas->setValue(ini.readInteger(kPosPrinter, QStringLiteral("Colunas"), 40));
    // The fallback is the printer object's present value. Once ConfigurarPosPrinter has run, that
    // is the last value applied, not necessarily the one the object started with.
    seEspLinhas->setValue(ini.readInteger(kPosPrinter, QStringLiteral("EspacoLinhas"), m_posPrinter.EspacoEntreLinhas));
    seLinhasPular->setValue(ini.readInteger(kPosPrinter, QStringLiteral("LinhasEntreCupons"), m_posPrinter.LinhasEntreCupons));
}

// Saves what the widgets show, whether or not it has been applied to the engine or printer. A
// failed write ends in a TefError, so the caller must be ready for an exception.
void TFormPrincipal::GravarConfiguracao()
{
    AdicionarLinhaLog(QStringLiteral("- GravarConfiguracao"));
    const IniFile ini(arquivoConfiguracao());
    const auto n = [](int v) { return QString::number(v); };
    // List choices are saved as positions, so the order of the entries is part of the file format:
    // a new entry in the middle would change the meaning of files already saved. No selection is
    // saved as -1, which posicao accepts on the way back.
    bool ok = ini.writeString(kTEF, QStringLiteral("GP"), n(cbxGP->currentIndex()));
    // From here on `ok &&` skips each remaining write after the first failure, and the failure is
    // reported once, at the end.
    ok = ok && ini.writeString(kTEF, QStringLiteral("QRCode"), n(cbxQRCode->currentIndex()));
    ok = ok && ini.writeString(kTEF, QStringLiteral("Log"), edLog->text());
    ok = ok && ini.writeString(kTEF, QStringLiteral("ImpressaoViaCliente"), n(cbxImpressaoViaCliente->currentIndex()));
    ok = ok && ini.writeString(kTEF, QStringLiteral("TransacaoPendente"), n(cbxTransacaoPendente->currentIndex()));
    ok = ok && ini.writeString(kTEF, QStringLiteral("TransacaoPendenteInicializacao"),
                               n(cbxTransacaoPendenteInicializacao->currentIndex()));
    ok = ok && ini.writeBool(kTEF, QStringLiteral("AutoAtendimento"), cbAutoAtendimento->isChecked());
    ok = ok && ini.writeBool(kTEF, QStringLiteral("ImprimirViaReduzida"), cbImprimirViaReduzida->isChecked());
    ok = ok && ini.writeBool(kTEF, QStringLiteral("ConfirmarAutomaticamente"), cbConfirmarAutomaticamente->isChecked());
    ok = ok && ini.writeBool(kTEF, QStringLiteral("SuportaDesconto"), cbSuportaDesconto->isChecked());
    ok = ok && ini.writeBool(kTEF, QStringLiteral("SuportaSaque"), cbSuportaSaque->isChecked());
    ok = ok && ini.writeString(kSwHouse, QStringLiteral("RazaoSocial"), edRazaoSocial->text());
    ok = ok && ini.writeString(kSwHouse, QStringLiteral("CNPJ"), edSHCNPJ->text());
    ok = ok && ini.writeString(kAplicacao, QStringLiteral("Nome"), edAplicacaoNome->text());
    ok = ok && ini.writeString(kAplicacao, QStringLiteral("Versao"), edAplicacaoVersao->text());
    ok = ok && ini.writeString(kEstab, QStringLiteral("RazaoSocial"), edEstabRazao->text());
    ok = ok && ini.writeString(kEstab, QStringLiteral("CNPJ"), edEstabCNPJ->text());
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("Modelo"), n(cbxModeloPosPrinter->currentIndex()));
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("Porta"), cbxPorta->currentText());
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("PaginaDeCodigo"), n(cbxPagCodigo->currentIndex()));
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("ParamsString"), m_posPrinter.Device.ParamsString());
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("Colunas"), n(seColunas->value()));
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("EspacoLinhas"), n(seEspLinhas->value()));
    ok = ok && ini.writeString(kPosPrinter, QStringLiteral("LinhasEntreCupons"), n(seLinhasPular->value()));
    if (!ok)
        throw TefError(QStringLiteral("Não foi possível gravar \"%1\"").arg(arquivoConfiguracao()), "EFCreateError");
}

void TFormPrincipal::ConfigurarPosPrinter()
{
    AdicionarLinhaLog(QStringLiteral("- ConfigurarPosPrinter"));
    // The settings are changed with the printer deactivated, and nothing in this method activates
    // it again; that is left to the caller.
    m_posPrinter.Desativar();
    // The position is cast straight to the enum, so the list must follow the enum's order. qMax
    // turns -1, no selection, into 0, the first value.
    m_posPrinter.Modelo = static_cast<TPosPrinterModelo>(qMax(0, cbxModeloPosPrinter->currentIndex()));
    m_posPrinter.PaginaDeCodigo = static_cast<TPosPaginaCodigo>(qMax(0, cbxPagCodigo->currentIndex()));
    m_posPrinter.Porta = cbxPorta->currentText();
    m_posPrinter.ColunasFonteNormal = seColunas->value();
    m_posPrinter.LinhasEntreCupons = seLinhasPular->value();
    m_posPrinter.EspacoEntreLinhas = seEspLinhas->value();
    // Checked after the assignments, so when this throws the printer is already inactive and holds
    // the new settings. A port made only of spaces counts as none, though the text is stored
    // untrimmed.
    if (m_posPrinter.Porta.trimmed().isEmpty())
        throw TefError(QStringLiteral("Porta não definida"));
}

// Copies the widgets' present values into the engine, so edits not yet saved to the file take
// effect too.
void TFormPrincipal::ConfigurarTEF()
{
    AdicionarLinhaLog(QStringLiteral("- ConfigurarTEF"));
    // As with the printer model, the lists cast here must keep the order of their enums, and no
    // selection becomes the first value.
    m_tef.Modelo = static_cast<TTEFAPIModelo>(qMax(0, cbxGP->currentIndex()));
    m_tef.ArqLOG = edLog->text();
    m_tef.TratamentoTransacaoPendente = static_cast<TTEFTratamentoPendente>(qMax(0, cbxTransacaoPendente->currentIndex()));
    m_tef.TratamentoTransacaoInicializacao =
        static_cast<TTEFTratamentoInicializacao>(qMax(0, cbxTransacaoPendenteInicializacao->currentIndex()));
    m_tef.ConfirmarTransacaoAutomaticamente = cbConfirmarAutomaticamente->isChecked();
    // One entry for each position of cbxQRCode. Positions 3 and 4 both ask the engine to hand the
    // code to the application; the QuandoExibirQRCode handler then tells them apart, showing the
    // code for 3 and printing it for 4.
    static const TTEFExibicaoQRCode qr[] = {qrapiNaoSuportado, qrapiAuto, qrapiExibirPinPad, qrapiExibirAplicacao,
                                            qrapiExibirAplicacao};
    // The clamp keeps the index inside the five entries; no selection, -1, becomes 0,
    // qrapiNaoSuportado.
    m_tef.ExibicaoQRCode = qr[qBound(0, cbxQRCode->currentIndex(), 4)];
    // Must stay a reference: with a copy, the assignments below would never reach the engine.
    TDadosAutomacao &a = m_tef.DadosAutomacao;
    a.AutoAtendimento = cbAutoAtendimento->isChecked();
    a.ImprimeViaClienteReduzida = cbImprimirViaReduzida->isChecked();
    a.SuportaDesconto = cbSuportaDesconto->isChecked();
    a.SuportaSaque = cbSuportaSaque->isChecked();
    a.NomeSoftwareHouse = edRazaoSocial->text();
    a.CNPJSoftwareHouse = edSHCNPJ->text();
    a.NomeAplicacao = edAplicacaoNome->text();
    a.VersaoAplicacao = edAplicacaoVersao->text();
    m_tef.DadosEstabelecimento.RazaoSocial = edEstabRazao->text();
    m_tef.DadosEstabelecimento.CNPJ = edEstabCNPJ->text();
}

} // namespace tkavlo::tef
