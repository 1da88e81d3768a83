/*
 * Builds one MIME message from an Email and hands it to libcurl's SMTP client on the calling
 * thread. daEmpresa turns a settings row into a ConfigEmail; enviaEmail checks it, fills an easy
 * handle with server, login, envelope, headers and parts, and only then performs the transfer. One
 * local Curl object holds the handle and its lists until the function ends, by return or by throw.
 * The caller learns of a refused check or a failed transfer through ErroEmail.
 */
#include "history/EnvioEmail.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

namespace tkavlo::history {

namespace {

QString texto(const sql::Row &g, const char *coluna) { return g.value(QLatin1String(coluna)).toString().trimmed(); }

// S, 1, T or Y in either case means on; an empty text or another value, such as "N", means off.
bool ligado(const QString &valor)
{
    const QString v = valor.trimmed().toUpper();
    return v == QLatin1String("S") || v == QLatin1String("1") || v == QLatin1String("T") || v == QLatin1String("Y");
}

// RFC 2047 encoded word, so accented subjects and names survive every mail server.
QByteArray palavraCodificada(const QString &s)
{
    // A control character such as a tab also counts as not ASCII, so it travels encoded. An empty
    // text passes unchanged.
    bool ascii = true;
    for (QChar c : s)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii)
        return s.toLatin1();
    // "Ação" becomes =?UTF-8?B?QcOnw6Nv?=.
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

// Blank pieces are dropped, so "a; b,, " gives two recipients and " ; " gives none, which
// enviaEmail refuses.
QStringList destinatarios(const QString &para)
{
    static const QRegularExpression separador(QStringLiteral("[;,]"));
    QStringList r;
    for (const QString &a : para.split(separador, Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty())
            r << a.trimmed();
    return r;
}

// Header values never carry line breaks (no header injection from typed text).
QByteArray linha(const QString &s)
{
    QString v = s;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.toUtf8();
}

// Owns what one send allocates. The free calls accept null, so destruction works from whatever
// stage a throw interrupts. It must not be copied: two destructors would free the same pointers.
struct Curl {
    CURL *h = curl_easy_init();
    curl_slist *rcpt = nullptr;
    curl_slist *headers = nullptr;
    curl_mime *mime = nullptr;
    ~Curl()
    {
        curl_slist_free_all(rcpt);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
        curl_easy_cleanup(h);
    }
};

} // namespace

ConfigEmail ConfigEmail::daEmpresa(const sql::Row &g)
{
    ConfigEmail c;
    c.host = texto(g, "EMAIL_HOST");
    bool ok = false;
    const int porta = texto(g, "EMAIL_PORTA").toInt(&ok);
    c.ssl = ligado(texto(g, "EMAIL_CONEXAO_SSL"));
    // An empty, non-numeric or zero port falls back to 465 with SSL on and 587 with it off; a
    // typed 2525 stays. The SSL flag must therefore be read first.
    c.porta = ok && porta > 0 ? porta : (c.ssl ? 465 : 587);
    c.usuario = texto(g, "EMAIL_USUARIO");
    // Not trimmed, unlike the other settings: a space may belong to the password.
    c.senha = g.value(QStringLiteral("EMAIL_SENHA")).toString();
    c.remetente = texto(g, "EMAIL");
    if (c.remetente.isEmpty())
        c.remetente = c.usuario;
    c.assunto = texto(g, "EMAIL_ASSUNTO");
    c.mensagem = g.value(QStringLiteral("EMAIL_MENSAGEM")).toString();
    return c;
}

void enviaEmail(const ConfigEmail &config, const Email &email)
{
    if (config.host.isEmpty())
        throw ErroEmail("Servidor de e-mail (EMAIL_HOST) não informado no cadastro da empresa.");
    if (config.remetente.isEmpty())
        throw ErroEmail("E-mail do remetente não informado no cadastro da empresa.");
    const QStringList para = destinatarios(email.para);
    if (para.isEmpty())
        throw ErroEmail("Informe o e-mail do destinatário.");

    Curl c;
    if (!c.h)
        throw ErroEmail("Não foi possível preparar o envio do e-mail.");
    // Port 465 speaks TLS from the first byte; the other ports upgrade with STARTTLS.
    const bool implicito = config.ssl && config.porta == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), config.host)
                               .arg(config.porta)
                               .toUtf8();
    curl_easy_setopt(c.h, CURLOPT_URL, url.constData());
    // CURLUSESSL_ALL fails the transfer when TLS cannot be had; CURLUSESSL_TRY goes on without it.
    curl_easy_setopt(c.h, CURLOPT_USE_SSL, static_cast<long>(config.ssl ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = config.caBundle.toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(c.h, CURLOPT_CAINFO, ca.constData());
    const QByteArray usuario = config.usuario.toUtf8();
    const QByteArray senha = config.senha.toUtf8();
    // Without a user name no login is attempted.
    if (!usuario.isEmpty()) {
        curl_easy_setopt(c.h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c.h, CURLOPT_PASSWORD, senha.constData());
    }
    curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, config.timeoutMs);
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);

    const QByteArray de = "<" + linha(config.remetente) + ">";
    curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, de.constData());
    QList<QByteArray> enderecos;
    for (const QString &a : para) {
        enderecos << "<" + linha(a) + ">";
        c.rcpt = curl_slist_append(c.rcpt, enderecos.last().constData());
    }
    // libcurl keeps the pointer to this list and does not copy it, so it must live until the
    // transfer ends; the same holds for the header list.
    curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.rcpt);

    // The subject passes through linha first, so a line break turns into a space and does not
    // force a plain ASCII subject into an encoded word.
    QList<QByteArray> cabecalhos{
        "From: " + de,
        "To: " + linha(para.join(QStringLiteral(", "))),
        "Subject: " + palavraCodificada(QString::fromUtf8(linha(email.assunto))),
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@tkavlo>",
        "MIME-Version: 1.0",
    };
    for (const QByteArray &h : std::as_const(cabecalhos))
        c.headers = curl_slist_append(c.headers, h.constData());
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);

    c.mime = curl_mime_init(c.h);
    curl_mimepart *corpo = curl_mime_addpart(c.mime);
    const QByteArray textoCorpo = email.corpo.toUtf8();
    // The explicit size matters for attachments too: a PDF may hold zero bytes, which would end a
    // C string early.
    curl_mime_data(corpo, textoCorpo.constData(), static_cast<size_t>(textoCorpo.size()));
    curl_mime_type(corpo, "text/plain; charset=UTF-8");
    curl_mime_encoder(corpo, "quoted-printable");
    for (const Anexo &a : email.anexos) {
        curl_mimepart *p = curl_mime_addpart(c.mime);
        curl_mime_data(p, a.conteudo.constData(), static_cast<size_t>(a.conteudo.size()));
        curl_mime_type(p, a.tipo.isEmpty() ? "application/octet-stream" : a.tipo.toLatin1().constData());
        curl_mime_filename(p, linha(a.nome).constData());
        curl_mime_encoder(p, "base64");
    }
    curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.mime);

    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, erro);
    const CURLcode rc = curl_easy_perform(c.h);
    if (rc == CURLE_OK)
        return;
    // The buffer stays empty when libcurl has no detail to add; its general text for the code is
    // used then.
    QString motivo = QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(rc));
    if (rc == CURLE_LOGIN_DENIED)
        motivo = QStringLiteral("usuário ou senha recusados pelo servidor");
    throw ErroEmail(QStringLiteral("Não foi possível enviar o e-mail: %1").arg(motivo).toStdString());
}

} // namespace tkavlo::history
