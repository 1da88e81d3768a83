/*
 * Runs the support commands along one shared path: executar sets up a Qt application without
 * windows, checks the settings, opens the database and passes the connection, the arguments and
 * standard output to the command's lambda. The lambda's return value becomes the exit code, while
 * an exception thrown inside the try is printed on standard error and ends as kErro. Where a
 * command needs an administrator, its arguments are read first, then exigirAdministrador runs, and
 * only then is anything cancelled, voided or updated.
 */
#include "app/ComandosFiscais.h"
#include "app/PlataformaSemTela.h"

#include "app/StartUpChecks.h"
#include "app/VendaHeadless.h"
#include "checkout/EmissaoNfce.h"
#include "checkout/NfceCancelamento.h"
#include "checkout/NfceInutilizacao.h"
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "settings/InstallFolder.h"

#include <QGuiApplication>
#include <QTextStream>

#include <functional>
#include <stdexcept>

namespace tkavlo {

namespace {

constexpr int kSucesso = 0, kRecusa = 1, kErro = 2;

// An error before the authority's answer: exit 2.
class ErroDeUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// toStdString encodes the text as UTF-8 and executar decodes it with fromUtf8, so accents survive
// the trip through what().
[[noreturn]] void erro(const QString &texto) { throw ErroDeUso(texto.toStdString()); }

// The value after `nome` on the command line.
QString opcao(const QStringList &args, const QString &nome)
{
    // The first occurrence counts. With the arguments {tkavlo, --empresa}, i is 1 and i + 1 equals
    // the size, so the option is reported as missing instead of reading past the end.
    const qsizetype i = args.indexOf(nome);
    if (i < 0 || i + 1 >= args.size())
        erro(QStringLiteral("Falta %1.").arg(nome));
    return args.at(i + 1);
}

int inteiro(const QStringList &args, const QString &nome)
{
    bool ok = false;
    // Text such as "12a", an empty value or a number too large for int clears ok; without the test
    // it would pass as 0.
    const int n = opcao(args, nome).toInt(&ok);
    if (!ok)
        erro(QStringLiteral("%1 deve ser um número.").arg(nome));
    return n;
}

// The administrator who answers for the command.
void exigirAdministrador(QSqlDatabase db, const QStringList &args)
{
    // The option beats the environment variable. An --usuario left last on the line, without a
    // value, stops the command in opcao rather than falling back to the variable.
    QString nome = qEnvironmentVariable("TKAVLO_USUARIO");
    if (args.contains(QStringLiteral("--usuario")))
        nome = opcao(args, QStringLiteral("--usuario"));
    if (nome.trimmed().isEmpty())
        erro(QStringLiteral("Informe o administrador em --usuario (ou TKAVLO_USUARIO)."));
    // Left without a value when no password is required; a TKAVLO_SENHA that is set but empty
    // still counts as a given, empty password.
    std::optional<QString> senha;
    if (!senhaDispensada()) {
        if (!qEnvironmentVariableIsSet("TKAVLO_SENHA"))
            erro(QStringLiteral("Informe a senha do usuário em TKAVLO_SENHA."));
        senha = qEnvironmentVariable("TKAVLO_SENHA");
    }
    // DbError goes out unchanged because executar prints its message(), and ErroDeUso because it
    // is already worded for the operator. Both handlers must stay above the one for
    // std::exception, which turns other failures into usage errors.
    try {
        if (usuarioAutorizado(db, nome, senha).value(QStringLiteral("TIPO_USUARIO")).toInt() != 1)
            erro(QStringLiteral("Usuário administrador inválido."));
    } catch (const DbError &) {
        throw;
    } catch (const ErroDeUso &) {
        throw;
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    }
}

// Opens the installation's database and runs `corpo`; usage and connection errors exit 2.
int executar(int argc, char *argv[], const std::function<int(QSqlDatabase, const QStringList &, QTextStream &)> &corpo)
{
    preparaPlataformaSemTela(); // receipts and the DANFE are drawn without a screen
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        if (const QString problema = startUpProblem(); !problema.isEmpty())
            erro(problema);
        TdmConecta dados;
        QString falha;
        if (!dados.open(&falha))
            erro(falha);
        return corpo(dados.Connection(), QCoreApplication::arguments(), out);
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
    }
    return kErro;
}

checkout::NfceLocalSettings local()
{
    return checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path());
}

} // namespace

int runCancelarCommand(int argc, char *argv[])
{
    return executar(argc, argv, [](QSqlDatabase db, const QStringList &args, QTextStream &out) {
        const QString chave = opcao(args, QStringLiteral("--cancelar"));
        const QString justificativa = opcao(args, QStringLiteral("--justificativa"));
        exigirAdministrador(db, args);
        checkout::NfceCancelamento cancelamento(db, local(), saidasDanfe({}));  // the PDF only
        cancelamento.prazoMinutos = checkout::NfceCancelamento::prazoConfigurado(InstallFolder::settingsFile());
        const checkout::CancelamentoNfce c = cancelamento.cancelar(chave, justificativa);
        out << c.mensagem << Qt::endl;
        if (!c.arquivoPdf.isEmpty())
            out << c.arquivoPdf << Qt::endl;
        // A failed print is reported on standard error but does not touch the exit code: Cancelada
        // with a print error still exits 0.
        if (!c.erroImpressao.isEmpty())
            QTextStream(stderr) << c.erroImpressao << Qt::endl;
        switch (c.resultado) {
        case checkout::CancelamentoNfce::Resultado::Cancelada: return kSucesso;
        case checkout::CancelamentoNfce::Resultado::Recusada: return kRecusa;
        default: return kErro;
        }
    });
}

int runInutilizarCommand(int argc, char *argv[])
{
    return executar(argc, argv, [](QSqlDatabase db, const QStringList &args, QTextStream &out) {
        const int empresa = inteiro(args, QStringLiteral("--empresa"));
        const int serie = inteiro(args, QStringLiteral("--serie"));
        const int ano = inteiro(args, QStringLiteral("--ano"));
        const int de = inteiro(args, QStringLiteral("--de"));
        const int ate = inteiro(args, QStringLiteral("--ate"));
        const QString justificativa = opcao(args, QStringLiteral("--justificativa"));
        exigirAdministrador(db, args);
        const checkout::InutilizacaoNfce r =
            checkout::NfceInutilizacao(db, local()).inutilizar(empresa, serie, ano, de, ate, justificativa);
        out << r.mensagem << Qt::endl;
        switch (r.resultado) {
        case checkout::InutilizacaoNfce::Resultado::Inutilizada: return kSucesso;
        case checkout::InutilizacaoNfce::Resultado::Recusada: return kRecusa;
        default: return kErro;
        }
    });
}

int runTipoCupomCommand(int argc, char *argv[])
{
    return executar(argc, argv, [](QSqlDatabase db, const QStringList &args, QTextStream &out) {
        const int tipo = inteiro(args, QStringLiteral("--tipo-cupom"));
        const int empresa = inteiro(args, QStringLiteral("--empresa"));
        // Checked before the credentials and before this command's first query, so a value outside
        // 0 to 3 is never written by it.
        if (tipo < 0 || tipo > 3)
            erro(QStringLiteral("--tipo-cupom deve ser 0 (recibo em bobina), 1 (NFC-e), 2 (recibo A4) ou 3 (NFC-e, "
                                "segundo leiaute)."));
        exigirAdministrador(db, args);
        // An update for an unknown code would change no row and raise no error, so the company is
        // looked up first; its name also goes into the confirmation.
        const QString nome = sql::scalar(db, QStringLiteral("select RAZAO_SOCIAL from GERENCIADOR where COD_GERENCIADOR = ?"),
                                         {empresa})
                                 .toString();
        if (nome.isEmpty())
            erro(QStringLiteral("Empresa %1 não cadastrada.").arg(empresa));
        sql::exec(db, QStringLiteral("update GERENCIADOR set TIPO_CUPOM = ? where COD_GERENCIADOR = ?"), {tipo, empresa});
        out << QStringLiteral("Empresa %1 (%2): TIPO_CUPOM = %3.").arg(empresa).arg(nome.trimmed()).arg(tipo) << Qt::endl;
        return kSucesso;
    });
}

int runLacunasCommand(int argc, char *argv[])
{
    return executar(argc, argv, [](QSqlDatabase db, const QStringList &, QTextStream &out) {
        // With no gaps nothing is printed and the exit code is still 0. A gap with de 15 and ate
        // 17 ends its line in "15 17", the values --inutilizar takes as --de and --ate.
        for (const checkout::LacunaNfce &l : checkout::NfceInutilizacao::lacunas(db))
            out << l.codGerenciador << ' ' << l.serie << ' ' << l.ano << ' ' << l.de << ' ' << l.ate << Qt::endl;
        return kSucesso;
    });
}

} // namespace tkavlo
