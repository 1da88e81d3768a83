// tkavlo-screenshots [FOLDER]: opens every window of the till on the installation of
// TKAVLO_HOME (the demo one of tools/screenshots.sh), through the main window's own commands and
// keys as a cashier would, and saves a picture of the whole screen for each in FOLDER.
// Exit 0 when every picture was saved.
#include "Roteiro.h"

#include "app/RegisterForms.h"
#include "data/Conecta.h"
#include "data/Sql.h"
#include "shell/AdminAuthorization.h"
#include "shell/Autenticacao.h"
#include "shell/Principal.h"
#include "shell/StartUp.h"
#include "shell/TillApplication.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <memory>

using namespace tkavlo;

namespace {

const QString kCafe = QStringLiteral("7891000000014");
const QString kArroz = QStringLiteral("7891000000045");

// A scanner on the open working window's barcode field.
void escaneia(TfrmPrincipal &principal, const QString &janela, const QString &codigo)
{
    // The window is looked up when the step runs. If it is not open or lacks the field, nothing is
    // typed and no error is raised; the step's picture is still taken and shows the missing
    // window.
    QWidget *w = principal.findForm(janela);
    auto *campo = w ? w->findChild<QLineEdit *>(QStringLiteral("edtCodigoBarras")) : nullptr;
    if (!campo)
        return;
    campo->setFocus();
    QTest::keyClicks(campo, codigo);
    // Return ends the code, as a scanner configured to send Enter does.
    QTest::keyClick(campo, Qt::Key_Return);
}

// Sends a function key to the barcode field instead of the window, with the same silent way out as
// escaneia when the field is not found.
void teclaNa(TfrmPrincipal &principal, const QString &janela, Qt::Key key)
{
    QWidget *w = principal.findForm(janela);
    auto *campo = w ? w->findChild<QLineEdit *>(QStringLiteral("edtCodigoBarras")) : nullptr;
    if (campo) {
        campo->setFocus();
        QTest::keyClick(campo, key);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    TillApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QDir pasta(args.value(1, QStringLiteral(".")));
    // Created up front because saving a picture does not create missing folders.
    pasta.mkpath(QStringLiteral("."));
    applyTillStyle();
    QApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));
    registerForms();

    TdmConecta dados;
    // Registers a pointer to a local of main, which stays valid because `dados` lives until main
    // returns.
    setDmConecta(&dados);
    QString erro;
    if (!dados.open(&erro)) {
        QTextStream(stderr) << erro << Qt::endl;
        return 1;
    }
    QSqlDatabase db = dados.Connection();
    TfrmAutenticacao login(db);
    // Still empty while the script is being built; the second step creates the window. The lambdas
    // therefore capture this pointer by reference and dereference it only when they run.
    std::unique_ptr<TfrmPrincipal> principal;
    // Makes a step that triggers one of the main window's actions. The member pointer is kept by
    // value, so a loop variable can be passed in, and the action itself is resolved at run time.
    const auto acao = [&principal](QAction *TfrmPrincipal::*a) {
        return [&principal, a] { ((*principal).*a)->trigger(); };
    };
    const auto fecha = [] { Roteiro::fechaAFrente(); };

    // The 900 ms is the wait between a step's action and its picture, which is also when the next
    // step begins.
    Roteiro r(pasta, 900);
    r.adiciona(QStringLiteral("01-login"), [&login] { login.show(); });
    r.adiciona(QString(), [&] {
        login.eUsuario->setText(QStringLiteral("ADMIN"));
        login.eSenha->setText(QStringLiteral("admin"));
        // The click runs its handler before returning, so login.usuario() below is read after the
        // login attempt.
        login.bbtnOK->click();
        principal = std::make_unique<TfrmPrincipal>(db, login.usuario());
        frmPrincipal = principal.get();
        if (QScreen *tela = QGuiApplication::primaryScreen())
            principal->setGeometry(tela->availableGeometry());
        principal->showMaximized();
    });
    // Does nothing on purpose: it gives the maximised window another 900 ms and then photographs
    // it.
    r.adiciona(QStringLiteral("02-principal"), [] {});

    // The sale screen of the first layout, its boxes and its finalisation.
    const QString venda = QStringLiteral("frmCadNFCe");
    r.adiciona(QStringLiteral("03-venda"), acao(&TfrmPrincipal::actNFCe));
    // Scans before F2 has been sent to the sale window, to bring up the message that the next step
    // closes.
    r.adiciona(QStringLiteral("04-mensagem-venda-nao-inicializada"), [&] { escaneia(*principal, venda, kCafe); });
    r.adiciona(QString(), fecha);
    r.adiciona(QStringLiteral("05-cpf"), [&] { teclaNa(*principal, venda, Qt::Key_F2); });
    // Confirms the input box of the previous step with an empty text.
    r.adiciona(QString(), [] { Roteiro::respondeEntrada(QString()); });
    r.adiciona(QStringLiteral("06-venda-com-itens"), [&] {
        escaneia(*principal, venda, kCafe);
        escaneia(*principal, venda, kArroz);
    });
    r.adiciona(QStringLiteral("07-desconto"), [&] { teclaNa(*principal, venda, Qt::Key_F8); });
    r.adiciona(QString(), fecha);
    r.adiciona(QStringLiteral("08-finalizacao"), [&] { teclaNa(*principal, venda, Qt::Key_F9); });
    r.adiciona(QString(), fecha);
    // `db` is captured by value; copies of a QSqlDatabase refer to the same connection.
    r.adiciona(QStringLiteral("09-autorizacao-administrador"), [db] { autorizaAdministrador(db, 0); });
    r.adiciona(QString(), fecha);

    // Look-ups and the other commands of the main window.
    const QList<std::pair<QString, QAction *TfrmPrincipal::*>> janelas{
        {QStringLiteral("10-consulta-precos"), &TfrmPrincipal::actPesquisaProdutos},
        {QStringLiteral("11-pesquisa-produtos"), &TfrmPrincipal::actProdutoSemCodigo},
        {QStringLiteral("12-pesquisa-empresas"), &TfrmPrincipal::actPesquisaEmpresas},
        {QStringLiteral("13-pesquisa-formas-pagamento"), &TfrmPrincipal::actPesquisaFormasDePagamento},
        {QStringLiteral("14-selecao-pagamento"), &TfrmPrincipal::actSelecionaPagamento},
        {QStringLiteral("15-historico"), &TfrmPrincipal::actHistoricoVendas},
        {QStringLiteral("16-consulta-nfce"), &TfrmPrincipal::actConsultaNFCe},
        {QStringLiteral("17-tef"), &TfrmPrincipal::actTEF},
    };
    // Each window is closed before the next one opens, so it does not appear in the later
    // pictures.
    for (const auto &[foto, comando] : janelas) {
        r.adiciona(foto, acao(comando));
        r.adiciona(QString(), fecha);
    }

    // Orders and quotations, each with its finalisation.
    struct Documento {
        QString foto, fotoFinalizacao, janela;
        QAction *TfrmPrincipal::*comando;
    };
    for (const Documento &d : {Documento{QStringLiteral("18-pedidos"), QStringLiteral("19-pedido-finalizacao"),
                                         QStringLiteral("frmCadPedidos"), &TfrmPrincipal::actPedidos},
                               Documento{QStringLiteral("20-orcamentos"), QStringLiteral("21-orcamento-finalizacao"),
                                         QStringLiteral("frmCadOrcamentos"), &TfrmPrincipal::actCadOrcamentos}}) {
        r.adiciona(d.foto, acao(d.comando));
        // `janela` is copied into the step because `d` belongs to a temporary list that is gone by
        // the time the event loop runs. The reference capture is meant for `principal`, which
        // outlives the loop.
        r.adiciona(QString(), [&, janela = d.janela] {
            teclaNa(*principal, janela, Qt::Key_F2);
            escaneia(*principal, janela, kCafe);
        });
        r.adiciona(d.fotoFinalizacao, [&, janela = d.janela] { teclaNa(*principal, janela, Qt::Key_F9); });
        r.adiciona(QString(), fecha);  // the finalisation
        r.adiciona(QString(), fecha);  // the document's window
    }

    // The second layout: the company switched to TIPO_CUPOM 3 and "Atualiza Gerenciador".
    const QString venda2 = QStringLiteral("frmCadNFCe2");
    // The update takes effect in the running program only after actAtualizaGerenciador, so both
    // belong in one step before the sale window is opened again. Keep this part last: nothing here
    // sets TIPO_CUPOM back, and the earlier sale steps look for frmCadNFCe.
    r.adiciona(QString(), [&] {
        sql::exec(db, QStringLiteral("update GERENCIADOR set TIPO_CUPOM = 3 where COD_GERENCIADOR = ?"),
                  {principal->gerenciador().value(QStringLiteral("COD_GERENCIADOR"))});
        principal->actAtualizaGerenciador->trigger();
    });
    r.adiciona(QStringLiteral("22-venda-segundo-leiaute"), acao(&TfrmPrincipal::actNFCe));
    r.adiciona(QString(), [&] { teclaNa(*principal, venda2, Qt::Key_F2); });
    r.adiciona(QString(), [] { Roteiro::respondeEntrada(QString()); });
    r.adiciona(QStringLiteral("23-venda-segundo-leiaute-com-itens"), [&] {
        escaneia(*principal, venda2, kCafe);
        escaneia(*principal, venda2, kArroz);
    });
    r.adiciona(QStringLiteral("24-finalizacao-segundo-leiaute"), [&] { teclaNa(*principal, venda2, Qt::Key_F9); });
    r.adiciona(QString(), fecha);

    int codigo = 1;
    // Only schedules the first step; the script itself plays inside exec() below. The callback
    // ends that loop with 0 when no picture failed and with 1 otherwise, so three failures also
    // give 1.
    r.executa([&codigo](int falhas) {
        codigo = falhas == 0 ? 0 : 1;
        QCoreApplication::exit(codigo);
    });
    // A window that never answers must not hold the run forever.
    QTimer::singleShot(10 * 60 * 1000, [] {
        // The limit is 600,000 ms. The 48 steps at 900 ms take about 44 seconds plus the time
        // their actions need, so it leaves ample room. Exit code 2 tells this case apart from
        // failed pictures.
        QTextStream(stderr) << "tempo esgotado" << Qt::endl;
        QCoreApplication::exit(2);
    });
    const int saida = QApplication::exec();
    // Destroys the main window while the database objects and the login form it was built from
    // still exist.
    principal.reset();
    return saida;
}
