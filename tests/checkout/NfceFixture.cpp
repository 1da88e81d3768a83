#include "NfceFixture.h"

#include "settings/IniFile.h"
#include "checkout/ServiceOverride.h"
#include "data/DemoData.h"
#include "data/NumberedInsert.h"

#include <QDir>
#include <QFile>

#include <filesystem>

namespace tkavlo::test {

namespace teste = fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

// The company's e-CNPJ certificate, issued once per process by the test CA (the PIN fits
// the company record's ten characters).
const char *const kSerie = "5A17C0DE01";
const char *const kPin = "pin-demo1";

const fs::path &certificadoDaEmpresa()
{
    static const fs::path pfx = [] {
        const fs::path destino = teste::pastaTemporaria("certificado-empresa") / "empresa.pfx";
        const std::string cnpj = demo::kCnpjEmpresaSimples;
        return teste::emitirCliente(destino, "MERCADINHO BOA VISTA LTDA:" + cnpj,
                                    "otherName:2.16.76.1.3.3;PRINTABLESTRING:" + cnpj, kSerie, 365, kPin);
    }();
    return pfx;
}

} // namespace

NfceInstallation::NfceInstallation(const std::string &cenario)
    : m_propria(std::make_unique<TestInstallation>()), m_inst(*m_propria)
{
    prepara(cenario);
}

NfceInstallation::NfceInstallation(TestInstallation &inst, const std::string &cenario) : m_inst(inst)
{
    prepara(cenario);
}

void NfceInstallation::prepara(const std::string &cenario)
{
    const auto &c = teste::certificados();
    const fs::path home = m_inst.path().toStdString();
    fs::create_directories(home / "Certificados");
    fs::copy_file(certificadoDaEmpresa(), home / "Certificados" / "empresa.pfx");
    fs::create_directory_symlink(teste::pastaSchemas(), home / "Schemas");
    sql::updateRows(db(), QStringLiteral("GERENCIADOR"),
                    {{"CERTIFICADO_SERIE", QString::fromLatin1(kSerie)}, {"CERTIFICADO_PIN", QString::fromLatin1(kPin)}},
                    {{"COD_GERENCIADOR", demo::kEmpresaSimples}});
    const IniFile ini(m_inst.settingsFile());
    ini.writeString(QStringLiteral("CSC"), QStringLiteral("ID_CSC"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("NFCE"), QStringLiteral("AMBIENTE"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("NFCE"), QStringLiteral("CA_SERVIDORES"),
                    QString::fromStdString((c.pasta / "ca.pem").string()));
    m_sim = std::make_unique<teste::ProcessoSimulador>(home / "sim", cenario);
    checkout::gravarServicosComAutoridadeLocal(m_inst.path(), QStringLiteral("RS"), true,
                                               QStringLiteral("https://127.0.0.1:%1/ws").arg(m_sim->porta()));
}

sql::Row NfceInstallation::gerenciador()
{
    return sql::select(db(), QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"),
                       {demo::kEmpresaSimples})
        .first();
}

checkout::NfceLocalSettings NfceInstallation::local() const
{
    return checkout::NfceLocalSettings::read(m_inst.settingsFile(), m_inst.path());
}

int NfceInstallation::novaVenda(const QList<ItemVenda> &itens, const QDate &data, const QString &cpf)
{
    double total = 0;
    for (const auto &i : itens)
        total += i.quantidade * i.valorUnitario;
    const sql::Row cupom = insertNumbered(
        db(), QStringLiteral("CUPOM"),
        {{"COD_GERENCIADOR", demo::kEmpresaSimples}, {"DATA_EMISSAO", data}, {"VALOR_TOTAL", total},
         {"SUBTOTAL", total}, {"DESCONTO", 0.0}, {"STATUS", 0}, {"VLR_APROX_IMPOSTOS", total * 0.1},
         {"BASE_CALCULO_ICMS", 0.0}, {"TOTAL_ICMS", 0.0}, {"CPF", cpf}, {"CAIXA", 1}},
        {wholeTable(QStringLiteral("SEQUENCIAL")), perCompany(QStringLiteral("COD_CUPOM"))});
    int n = 0;
    for (const auto &i : itens) {
        const sql::Row p = sql::select(db(), QStringLiteral("select * from PRODUTOS where COD_PRODUTO = ?"),
                                       {i.codProduto}).first();
        insertNumbered(db(), QStringLiteral("CUPOM_ITENS"),
                       {{"COD_GERENCIADOR", demo::kEmpresaSimples}, {"COD_CUPOM", cupom.value("COD_CUPOM")},
                        {"COD_ITEM", ++n}, {"COD_PRODUTO", i.codProduto}, {"COD_BARRAS", p.value("CODIGO_DE_BARRAS")},
                        {"UNIDADE_MEDIDA", p.value("UNIDADE")}, {"QUANTIDADE", i.quantidade},
                        {"VALOR_UNITARIO", i.valorUnitario}, {"DESCONTO", 0.0},
                        {"VALOR_TOTAL", i.quantidade * i.valorUnitario}, {"DESCRICAO", p.value("DESCRICAO")},
                        {"VLR_APROX_IMPOSTOS", i.quantidade * i.valorUnitario * 0.1}, {"NCM", p.value("NCM")},
                        {"SUBST_TRIB", p.value("SUBST_TRIB").toString()}, {"ORIGEM", 0}, {"ICMS_MODALIDADE", 3},
                        {"CSOSN", i.csosn}, {"CEST", p.value("CEST")}},
                       {wholeTable(QStringLiteral("SEQUENCIAL"))});
    }
    return cupom.value("COD_CUPOM").toInt();
}

double NfceInstallation::estoque(int codProduto)
{
    return sql::scalar(db(), QStringLiteral("select ESTOQUE from PRODUTOS where COD_PRODUTO = ?"), {codProduto})
        .toDouble();
}

int NfceInstallation::contar(const QString &sqlCount, const QVariantList &params)
{
    return sql::scalar(db(), sqlCount, params).toInt();
}

} // namespace tkavlo::test
