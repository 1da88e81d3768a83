#include "app/VendaHeadless.h"
#include "app/PlataformaSemTela.h"
#include "app/StartUpChecks.h"

#include "till/ConclusaoVenda.h"
#include "checkout/EmissaoNfce.h"
#include "checkout/FaseDaVenda.h"
#include "checkout/IdentificacaoConsumidor.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceIbsCbs.h"
#include "checkout/NfceSettings.h"
#include "checkout/Recibos.h"
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/Funcoes.h"
#include "data/Sql.h"
#include "fiscal/exchange/StatusSefaz.h"
#include "reports/Report.h"
#include "sale/FechamentoVenda.h"
#include "sale/NumeroDigitado.h"
#include "sale/LinhasPagamentoNfce.h"
#include "sale/SaleEntry.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "settings/TechnicalLog.h"

#include <QGuiApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

namespace tkavlo {

namespace {

[[noreturn]] void falha(const QString &texto) { throw std::runtime_error(texto.toStdString()); }

QString mensagemDe(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    if (const auto *c = dynamic_cast<const ErroConversao *>(&e))
        return c->message();
    return QString::fromUtf8(e.what());
}

Sessao sessaoDo(QSqlDatabase db, const RoteiroVenda &r, const std::optional<QString> &senha)
{
    Sessao s;
    s.db = db;
    s.usuario = usuarioAutorizado(db, r.usuario, senha);
    s.gerenciador = sql::select(db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {r.empresa}).value(0);
    if (s.gerenciador.isEmpty())
        falha(QStringLiteral("Empresa %1 não cadastrada.").arg(r.empresa));
    const QString caixa = IniFile(InstallFolder::settingsFile()).readString(ini::Caixa, ini::CodCaixa);
    s.caixa = caixa.trimmed().toInt(&s.caixaValido);
    if (!s.caixaValido)
        falha(QStringLiteral("O número do caixa (travek.ini, [CAIXA] COD_CAIXA) não é válido: a venda não pode ser iniciada."));
    return s;
}

void registraCadaItem(SaleEntry &venda, const RoteiroVenda &r)
{
    int n = 0;
    for (const RoteiroVenda::Item &i : r.itens) {
        ++n;
        const SaleEntry::Registro registro = venda.registra({i.codigoDeBarras, i.codProduto}, i.quantidade);
        const VerificacaoProduto &p = registro.verificacao;
        if (!p.aceito()) {
            QStringList textos;
            for (const Aviso &a : p.avisos)
                textos << a.texto;
            falha(QStringLiteral("Item %1 (%2): %3").arg(n).arg(i.codigoDeBarras + i.codProduto, textos.join(QLatin1Char(' '))));
        }
        if (registro.item)
            continue;
        if (i.valor.isEmpty())
            falha(QStringLiteral("Item %1: produto sem valor; informe \"valor\" no roteiro.").arg(n));
        venda.adicionaItem(p.produto, SaleEntry::quantidadeDigitada(i.quantidade), SaleEntry::precoDigitado(i.valor));
    }
}

// The script's items, one by one as the sale screen rings them up, stored together: a script
// has no cashier between its scans, so one commit for the whole list loses nothing, and a
// refused item leaves none of them behind.
void registraItens(SaleEntry &venda, const RoteiroVenda &r)
{
    venda.lancaEmUmaUnidade([&] { registraCadaItem(venda, r); });
}

Pagamentos pagamentosDo(const RoteiroVenda &r, double devido)
{
    Pagamentos p(devido);
    for (const RoteiroVenda::Pagamento &pg : r.pagamentos) {
        const std::optional<MeioPagamento> meio = meioPorNome(pg.forma);
        if (!meio)
            falha(QStringLiteral("Forma de pagamento \"%1\" desconhecida: use dinheiro, credito, debito ou cheque.").arg(pg.forma));
        p.soma(*meio, numeroDigitado(pg.valor, {QStringLiteral("pagamento"), true}));
    }
    return p;
}

// The second layout keeps its payments as NFCE_PAGAMENTOS rows: one row per form of the
// script, in the script's order, with the form's total; the cards as charged on a terminal not
// linked to the till (no console runs without windows).
QList<sql::Row> linhasDePagamento(const SaleEntry &venda, const RoteiroVenda &r, const Pagamentos &p)
{
    LinhasPagamentoNfce linhas(venda.sessao().db, venda.codGerenciador(), venda.numero());
    linhas.descartaDoCaixa();
    QList<MeioPagamento> feitos;
    for (const RoteiroVenda::Pagamento &pg : r.pagamentos) {
        const MeioPagamento meio = *meioPorNome(pg.forma);
        if (feitos.contains(meio))
            continue;
        feitos << meio;
        switch (meio) {
        case MeioPagamento::Dinheiro: linhas.registraDinheiro(p.valor(meio)); break;
        case MeioPagamento::Cheque:
            linhas.registraEscolha(formapagamento::kCheque, {textoFormaPagamento(formapagamento::kCheque), {}, {}}, p.valor(meio), {});
            break;
        case MeioPagamento::Credito:
            linhas.registraEscolha(formapagamento::kCredito, {textoFormaPagamento(formapagamento::kCredito), {}, {}}, p.valor(meio), {});
            break;
        case MeioPagamento::Debito:
            linhas.registraEscolha(formapagamento::kDebito, {textoFormaPagamento(formapagamento::kDebito), {}, {}}, p.valor(meio), {});
            break;
        default: break;  // the script names only the four forms above
        }
    }
    return linhas.linhas();
}

// The receipts of a headless sale: PDF files in Recibos/<yyyyMM>, never paper.
class RecibosEmPdf : public RecibosDoRelatorio {
public:
    RecibosEmPdf(QString &arquivo, const VendaFechada &venda)
        : RecibosDoRelatorio([&arquivo, empresa = venda.codGerenciador, numero = venda.numero](const reports::Report &r) {
              const QString pasta = InstallFolder::file(QStringLiteral("Recibos/")
                                                        + QDate::currentDate().toString(QStringLiteral("yyyyMM")));
              if (!QDir().mkpath(pasta))
                  falha(QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta));
              arquivo = pasta + QStringLiteral("/recibo-%1-%2.pdf").arg(empresa).arg(numero);
              r.exportPdf(arquivo);
          })
    {
    }
};

// When the phases of the sale are measured, the road's progress lines mark where the
// exchange with the authority starts and where it ended.
ProgressoNfce progressoMedido()
{
    ProgressoNfce p;
    if (checkout::medindoFases())
        p.appendLine = [](const QString &linha) {
            if (linha.startsWith(QStringLiteral("Transmitindo")))
                checkout::marcaFase("troca");
            else if (linha.startsWith(QStringLiteral("Arquivo gerado em")))
                checkout::marcaFase("registro");
        };
    return p;
}

// The outcome of an NFC-e road that raised: the authority's refusal, or a result still unknown.
// What the road knows (its message, the number and key of a request that may have reached the
// authority) is kept whatever happens here: the database is only asked to complete it.
void classificaFalha(QSqlDatabase db, const VendaFechada &venda, const std::exception &e, ResultadoVender &r)
{
    r.mensagem = mensagemDe(e);
    const auto *falha = dynamic_cast<const checkout::FalhaNfce *>(&e);
    if (falha && !falha->chave.isEmpty()) {
        r.nfce = falha->numero;
        r.chave = falha->chave;
        r.cstat = falha->cStat;
    } else {
        try {
            // The second layout's sale is its NFC-e; the first layout's NFC-e rows point at the sale.
            const QString coluna = venda.tipo == TipoDocumento::Nfce ? QStringLiteral("COD_NFCE") : QStringLiteral("COD_CUPOM");
            const sql::Row nfce = sql::select(db, QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and %1 = ? "
                                                                 "order by COD_NFCE desc").arg(coluna),
                                              {venda.codGerenciador, venda.numero})
                                      .value(0);
            if (!nfce.isEmpty()) {
                r.nfce = nfce.value(QStringLiteral("COD_NFCE")).toInt();
                r.chave = nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
                r.cstat = nfce.value(QStringLiteral("CSTAT")).toInt();
            }
        } catch (const std::exception &lida) {
            TechnicalLog::write(QStringLiteral("vender"), QStringLiteral("venda %1: %2").arg(venda.numero).arg(mensagemDe(lida)));
        }
    }
    // The road says what kind of failure it was; anything else (an error before the authority
    // answered) leaves the outcome unknown.
    using Classe = checkout::FalhaNfce::Classe;
    if (falha && falha->classe == Classe::Denegada)
        r.situacao = QStringLiteral("denegada");
    else if (falha && falha->classe == Classe::Rejeicao)
        r.situacao = QStringLiteral("rejeitada");
    else
        r.situacao = QStringLiteral("indefinida");
    // A request that may have reached the authority: the sale is never to be repeated.
    if (r.situacao == QLatin1String("indefinida") && !r.chave.isEmpty()) {
        if (r.mensagem.contains(QStringLiteral("pode ser repetida")))
            r.mensagem = QStringLiteral("A conexão com o banco de dados caiu durante a emissão da NFC-e.");
        r.mensagem += QStringLiteral("\nNFC-e nº %1, chave %2: não repita a venda: execute tkavlo --reconciliar.")
                          .arg(r.nfce.value_or(0))
                          .arg(r.chave);
    }
}

} // namespace

int ResultadoVender::codigoSaida() const
{
    if (situacao == QLatin1String("autorizada") || situacao == QLatin1String("recibo")
        || situacao == QLatin1String("contingencia"))
        return 0;
    if (situacao == QLatin1String("rejeitada") || situacao == QLatin1String("denegada"))
        return 1;
    return 2;
}

QByteArray ResultadoVender::json() const
{
    QJsonObject o{{QStringLiteral("cupom"), cupom},
                  {QStringLiteral("nfce"), nfce ? QJsonValue(*nfce) : QJsonValue()},
                  {QStringLiteral("chave"), chave},
                  {QStringLiteral("cstat"), cstat},
                  {QStringLiteral("situacao"), situacao},
                  {QStringLiteral("mensagem"), mensagem}};
    if (!pdf.isEmpty())
        o.insert(QStringLiteral("pdf"), pdf);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

sql::Row usuarioAutorizado(QSqlDatabase db, const QString &nome, const std::optional<QString> &senha)
{
    const QList<sql::Row> rows =
        sql::select(db, QStringLiteral("select * from USUARIOS where upper(NOME) = cast(? as varchar(60))"), {nome.toUpper()});
    if (rows.isEmpty() || rows.first().value(QStringLiteral("NOME")).toString().isEmpty())
        falha(QStringLiteral("Usuário Inválido"));
    if (senha && rows.first().value(QStringLiteral("SENHA")).toString() != *senha)
        falha(QStringLiteral("Senha Inválida"));
    return rows.first();
}

bool senhaDispensada()
{
    const QString conta = IniFile(InstallFolder::settingsFile()).readString(QStringLiteral("VENDER"), QStringLiteral("CONTA_SERVICO")).trimmed();
    if (conta.isEmpty())
        return false;
    const passwd *pw = getpwuid(geteuid());
    return pw && conta == QString::fromLocal8Bit(pw->pw_name);
}

ResultadoVender vender(QSqlDatabase db, const RoteiroVenda &roteiro, const std::optional<QString> &senha)
{
    ResultadoVender r;
    r.situacao = QStringLiteral("indefinida");
    VendaFechada fechada;
    std::optional<Sessao> sessao;
    std::optional<SaleEntry> entrada;
    try {
        checkout::marcaFase("login");
        sessao.emplace(sessaoDo(db, roteiro, senha));
        checkout::marcaFase("lancamento");
        if (!roteiro.cpf.isEmpty() && (roteiro.cpf.size() != 11 || !validaCPF(roteiro.cpf)))
            falha(QStringLiteral("CPF inválido!"));
        // The second layout enters the sale directly as its NFC-e.
        const bool segundoLeiaute = sessao->tipoCupom() == 3;
        // What would stop the NFC-e (company record, ID_CSC, schemas) refuses before any row is stored.
        if (sessao->tipoCupom() == 1 || segundoLeiaute)
            if (const QStringList problemas = checkout::NfceConfigurator::preflight(
                    sessao->gerenciador, checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()));
                !problemas.isEmpty())
                falha(problemas.join(QLatin1Char('\n')));
        SaleEntry &venda = entrada.emplace(*sessao, segundoLeiaute ? TipoDocumento::Nfce : TipoDocumento::Cupom);
        venda.inicia(roteiro.cpf);
        r.cupom = venda.numero();
        try {
            registraItens(venda, roteiro);
            FechamentoVenda fechamento(venda);
            fechamento.prepara();
            // A product the NFC-e could not classify for IBS/CBS: refused with the sale undone.
            if (sessao->tipoCupom() == 1) {
                const QStringList recusas = checkout::preflightIbsCbs(db, sessao->gerenciador, venda.numero());
                if (!recusas.isEmpty())
                    falha(recusas.join(QLatin1Char('\n')));
            }
            const Pagamentos pagamentos = pagamentosDo(roteiro, fechamento.totalAPagar());
            // From the state's limit an NFC-e names its consumer: refused here, before a number is drawn.
            const int tipoCupom = sessao->tipoCupom();
            if (tipoCupom == 1 || tipoCupom == 3)
                if (const QString r = checkout::recusaSemIdentificacao(
                        fechamento.totalAPagar(), roteiro.cpf,
                        checkout::NfceLocalSettings::limiteIdentificacao(InstallFolder::settingsFile()));
                    !r.isEmpty())
                    falha(r);
            const QString comprador = roteiro.cpf.isEmpty() ? QStringLiteral("Sem Identificação") : roteiro.cpf;
            if (!segundoLeiaute) {
                fechada = fechamento.fecha(pagamentos, comprador);
            } else {
                const QList<sql::Row> linhas = linhasDePagamento(venda, roteiro, pagamentos);
                fechada = fechamento.fecha(resumoDe(linhas, fechamento.totalAPagar()), comprador);
                fechada.linhasPagamento = linhas;
                // Without windows no card console runs: cards count as charged on a terminal
                // not linked to the till.
                const int atendimento = sessao->campoGerenciador(QStringLiteral("TIPO_ATENDIMENTO")).toInt();
                fechada.tipoAtendimento = atendimento == 1 ? 2 : atendimento;
            }
        } catch (...) {
            venda.cancela(); // nothing reached the authority: no half-entered sale stays behind
            r.cupom = 0;
            throw;
        }
    } catch (const std::exception &e) {
        r.mensagem = mensagemDe(e);
        return r;
    }

    QString arquivoRecibo;
    RecibosEmPdf recibos(arquivoRecibo, fechada);
    try {
        checkout::marcaFase("documento");
        const ResultadoConclusao c = ConclusaoVenda(db, recibos).conclui(fechada, progressoMedido());
        checkout::marcaFase("fim");
        if (!c.nfce) {
            // Concluded (booked) even when its receipt could not be written: that one can be made again.
            r.situacao = QStringLiteral("recibo");
            r.mensagem = c.erroImpressao.isEmpty() ? QStringLiteral("Venda %1 finalizada.").arg(fechada.numero) : c.erroImpressao;
            if (c.erroImpressao.isEmpty())
                r.pdf = arquivoRecibo;
            return r;
        }
        const checkout::NfceOutcome &o = *c.nfce;
        r.nfce = o.codNfce;
        r.chave = o.chave;
        r.cstat = o.cStat;
        r.pdf = o.arquivoPdf;
        if (o.contingencia) {
            r.situacao = QStringLiteral("contingencia");
            r.mensagem = QStringLiteral("NFC-e %1 emitida em contingência, pendente de autorização.").arg(o.codNfce);
        } else if (o.autorizada) {
            r.situacao = QStringLiteral("autorizada");
            r.mensagem = QStringLiteral("NFC-e %1 autorizada, protocolo %2.").arg(o.codNfce).arg(o.protocolo);
            if (!o.xMotivo.isEmpty())  // the authority's words, with its message to the issuer when it sent one
                r.mensagem += QLatin1Char(' ') + o.xMotivo;
        } else if (fiscal::exchange::statusDenegado(o.cStat)) {
            r.situacao = QStringLiteral("denegada");
            r.mensagem = QStringLiteral("NFC-e %1 denegada (cStat %2).").arg(o.codNfce).arg(o.cStat);
        } else if (o.cStat != 0) {
            r.situacao = QStringLiteral("rejeitada");
            r.mensagem = QStringLiteral("NFC-e %1 não autorizada (cStat %2).").arg(o.codNfce).arg(o.cStat);
        } else {
            r.mensagem = QStringLiteral("A situação da NFC-e %1 não foi confirmada pela SEFAZ.").arg(o.codNfce);
        }
        if (!c.erroImpressao.isEmpty())
            r.mensagem += QLatin1Char('\n') + c.erroImpressao;
    } catch (const checkout::FalhaNfce &e) {
        // A refusal that carries a key came after a request may have reached the authority.
        if (e.classe != checkout::FalhaNfce::Classe::Recusada || !e.chave.isEmpty()) {
            classificaFalha(db, fechada, e, r);
            return r;
        }
        // Refused before any NFC-e number was drawn or anything was sent: no sale stays behind.
        r.mensagem = mensagemDe(e);
        r.situacao = QStringLiteral("recusada");
        if (entrada->regras().tipo == TipoDocumento::Nfce)
            sql::deleteRows(db, QStringLiteral("NFCE_PAGAMENTOS"),
                            {{"COD_NFCE", entrada->numero()}, {"COD_GERENCIADOR", entrada->codGerenciador()}});
        entrada->cancela();
        r.cupom = 0;
    } catch (const std::exception &e) {
        const int tipoCupom = fechada.gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt();
        if (tipoCupom == 1 || tipoCupom == 3)
            classificaFalha(db, fechada, e, r);
        else
            r.mensagem = mensagemDe(e);
    }
    return r;
}

int runVenderCommand(int argc, char *argv[])
{
    preparaPlataformaSemTela(); // receipts and the DANFE are drawn without a screen
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments();
    const int i = args.indexOf(QStringLiteral("--vender"));
    ResultadoVender r;
    r.situacao = QStringLiteral("indefinida");
    if (i < 0 || i + 1 >= args.size()) {
        r.mensagem = QStringLiteral("Uso: tkavlo --vender ROTEIRO.json");
        out << r.json() << Qt::endl;
        return 2;
    }
    try {
        // The same refusals as the till's start: leftovers removed, NFC-e settings unambiguous.
        if (const QString problema = startUpProblem(); !problema.isEmpty())
            falha(problema);
        const RoteiroVenda roteiro = RoteiroVenda::lerArquivo(args.at(i + 1));
        std::optional<QString> senha;
        if (!senhaDispensada()) {
            if (!qEnvironmentVariableIsSet("TKAVLO_SENHA"))
                falha(QStringLiteral("Informe a senha do usuário em TKAVLO_SENHA."));
            senha = qEnvironmentVariable("TKAVLO_SENHA");
        }
        TdmConecta dados;
        setDmConecta(&dados);
        QString erro;
        if (!dados.open(&erro))
            falha(erro);
        registerNfceRoad({}); // the DANFE goes to its PDF only
        r = vender(dados.Connection(), roteiro, senha);
        setDmConecta(nullptr);
    } catch (const std::exception &e) {
        r.mensagem = mensagemDe(e);
    }
    out << r.json() << Qt::endl;
    return r.codigoSaida();
}

} // namespace tkavlo
