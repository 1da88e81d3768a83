// The printer's ports against real endpoints of this machine: a pseudo-terminal for the
// serial line, a named pipe for a printer device, a stand-in `lp` for CUPS.
#include "device/PortaImpressora.h"
#include "device/TefError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tkavlo::tef;

namespace {

// Every byte value a receipt can hold, commands and line feeds included.
QByteArray todosOsBytes()
{
    QByteArray out;
    for (int i = 0; i < 256; ++i)
        out.append(static_cast<char>(i));
    return out + QByteArray("\x1B@Ol\xA0\n\x1DV\x01", 9);
}

// Reads `tamanho` bytes from `fd`, waiting up to five seconds for them.
QByteArray ler(int fd, qsizetype tamanho)
{
    QByteArray out;
    pollfd p{fd, POLLIN, 0};
    while (out.size() < tamanho && ::poll(&p, 1, 5000) > 0) {
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TefError &e) {
        return e.mensagem();
    }
    return QStringLiteral("(nenhum erro)");
}

} // namespace

TEST(TefPortaImpressora, SerialConfiguraALinhaEEntregaOsBytesComoSao)
{
    // A pseudo-terminal keeps speed, stop bits, flow control and the odd-parity flag as set,
    // but Linux forces 8 data bits and no parity on it: those two are not seen here.
    const struct {
        const char *params;
        speed_t velocidade;
        tcflag_t impar, parada, fluxoHw, fluxoSw;
    } casos[] = {
        {"BAUD=19200 DATA=7 PARITY=O STOP=2 MAXBUFFER=100 WAIT=1", B19200, PARODD, CSTOPB, 0, 0},
        {"BAUD=9600 DATA=8 PARITY=E STOP=1 HANDSHAKE=1", B9600, 0, 0, 0, IXON},
        {"BAUD=115200 DATA=8 PARITY=N STOP=1 HARDFLOW", B115200, 0, 0, CRTSCTS, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.params);
        int mestre = -1, escravo = -1;
        char nome[256] = {};
        ASSERT_EQ(::openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
        DispositivoSerial cfg;
        cfg.setParamsString(QString::fromLatin1(c.params));
        {
            const auto porta = PortaImpressora::abrir(QString::fromLocal8Bit(nome), cfg);
            termios t{};
            ASSERT_EQ(::tcgetattr(escravo, &t), 0);
            EXPECT_EQ(::cfgetospeed(&t), c.velocidade);
            EXPECT_EQ(t.c_cflag & PARODD, c.impar);
            EXPECT_EQ(t.c_cflag & CSTOPB, c.parada);
            EXPECT_EQ(t.c_cflag & CRTSCTS, c.fluxoHw);
            EXPECT_EQ(t.c_iflag & IXON, c.fluxoSw);
            EXPECT_EQ(t.c_oflag & OPOST, 0u) << "raw line: a line feed must not become CR LF";

            const QByteArray dados = todosOsBytes();
            porta->enviar(dados);
            EXPECT_EQ(ler(mestre, dados.size()).toHex(' '), dados.toHex(' '));
        }
        ::close(escravo);
        ::close(mestre);
    }
}

TEST(TefPortaImpressora, DispositivoRecebeOsBytesENaoPrendeOCaixaSemOOutroLado)
{
    QTemporaryDir dir;
    const QString lp0 = dir.filePath(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(lp0).constData(), 0600), 0);

    // Nobody at the other end (a printer switched off): an error at once, not a hang.
    EXPECT_EQ(mensagemDe([&] { PortaImpressora::abrir(lp0, {}); }),
              QStringLiteral("Falha ao abrir %1 - dispositivo não conectado").arg(lp0));

    const int leitor = ::open(QFile::encodeName(lp0).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    const QByteArray dados = todosOsBytes();
    PortaImpressora::abrir(lp0, {})->enviar(dados);
    EXPECT_EQ(ler(leitor, dados.size()).toHex(' '), dados.toHex(' '));
    ::close(leitor);
}

TEST(TefPortaImpressora, FilaCupsRecebeOsBytesCrusPeloLp)
{
    // No CUPS server is needed: a stand-in `lp` first in PATH records what it was given.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("lp"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n"
            "d=${0%/*}\n"
            "printf '%s\\n' \"$@\" > \"$d/argumentos\"\n"
            "/bin/cat > \"$d/dados\"\n"
            "if [ \"$2\" = Desligada ]; then echo 'lp: Error - The printer or class is not shared.' >&2; exit 1; fi\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    const auto lido = [&](const char *nome) {
        QFile a(dir.filePath(QString::fromLatin1(nome)));
        return a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
    };

    const QByteArray dados = todosOsBytes();
    for (const QString &porta : {QStringLiteral("CUPS:Termica"), QStringLiteral("Termica")}) {
        PortaImpressora::abrir(porta, {})->enviar(dados);
        EXPECT_EQ(lido("argumentos"), QByteArray("-d\nTermica\n-o\nraw\n")) << porta.toStdString();
        EXPECT_EQ(lido("dados"), dados) << porta.toStdString();
    }
    EXPECT_EQ(mensagemDe([] { PortaImpressora::abrir(QStringLiteral("CUPS:Desligada"), {})->enviar("x"); }),
              QStringLiteral("Falha ao imprimir na fila Desligada: lp: Error - The printer or class is not shared."));
    EXPECT_EQ(mensagemDe([] { PortaImpressora::abrir(QStringLiteral("CUPS:"), {}); }),
              QStringLiteral("Porta não definida"));

    // No CUPS client on the machine.
    ASSERT_TRUE(QFile::remove(script));
    EXPECT_EQ(mensagemDe([] { PortaImpressora::abrir(QStringLiteral("CUPS:Termica"), {})->enviar("x"); }),
              QStringLiteral("Falha ao executar lp para a fila Termica: o cliente do CUPS (lp) não está instalado"));
    qputenv("PATH", path);
}
