/*
 * Opens the destination named by a port text and sends printer bytes to it. `abrir` chooses the
 * class by prefix and path, probing unfamiliar devices under /dev. The TCP, serial and file
 * classes open in their constructors, so a bad port fails there, while the CUPS class starts a
 * process for each send. Sending blocks the calling thread, and failures surface as TefError.
 * `procurar` lists texts in the form that `abrir` reads.
 */
#include "PortaImpressora.h"
#include "TefError.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tkavlo::tef {

namespace {

// Milliseconds allowed for each single wait, not for a whole job: a long print may take longer as
// long as every wait makes progress.
constexpr int kEspera = 5000;

// The connection lives as long as the object, so successive sends share it.
class PortaTcp : public PortaImpressora {
public:
    PortaTcp(const QString &host, quint16 porta)
    {
        m_socket.connectToHost(host, porta);
        if (!m_socket.waitForConnected(kEspera))
            throw TefError(QStringLiteral("Falha ao conectar em %1:%2 - %3").arg(host).arg(porta).arg(m_socket.errorString()));
    }
    ~PortaTcp() override
    {
        m_socket.disconnectFromHost();
        // The disconnect may finish at once, leaving nothing to wait for; otherwise this gives the
        // closing connection time to complete.
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(kEspera);
    }
    void enviar(const QByteArray &dados) override
    {
        if (m_socket.write(dados) < 0)
            throw TefError(QStringLiteral("Falha ao enviar para a impressora: ") + m_socket.errorString());
        // `write` only queues the bytes inside Qt. Draining the queue here means sending does not
        // depend on an event loop, and a lost connection is reported to the caller that was
        // printing.
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(kEspera))
                throw TefError(QStringLiteral("Falha ao enviar para a impressora: ") + m_socket.errorString());
    }

private:
    QTcpSocket m_socket;
};

// Keeps a copy of the settings because the block size and the pause are needed at every send,
// after the port is open.
class PortaSerial : public PortaImpressora {
public:
    PortaSerial(const QString &nome, const DispositivoSerial &cfg) : m_cfg(cfg)
    {
        m_porta.setPortName(nome);
        m_porta.setBaudRate(cfg.Baud);
        // Qt's enumerators equal the number of bits, so 5 to 8 can be cast directly.
        m_porta.setDataBits(static_cast<QSerialPort::DataBits>(cfg.DataBits));
        // Tables rather than casts, because Qt numbers parity and stop bits differently. Their
        // order must follow `Paridade` and `StopBits`.
        static const QSerialPort::Parity paridades[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                        QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                        QSerialPort::SpaceParity};
        m_porta.setParity(paridades[cfg.Parity]);
        static const QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                      QSerialPort::TwoStop};
        m_porta.setStopBits(stops[cfg.Stop]);
        m_porta.setFlowControl(cfg.hardFlow()   ? QSerialPort::HardwareControl
                               : cfg.softFlow() ? QSerialPort::SoftwareControl
                                                : QSerialPort::NoFlowControl);
        if (!m_porta.open(QIODevice::WriteOnly))
            throw TefError(QStringLiteral("Falha ao abrir a porta %1 - %2").arg(nome, m_porta.errorString()));
    }
    void enviar(const QByteArray &dados) override
    {
        // With BufferEnvio at 40, 100 bytes go out as 40, 40 and 20. Empty data makes the block 0,
        // but then the loop below never runs, so the zero step does no harm.
        const int bloco = m_cfg.BufferEnvio > 0 ? m_cfg.BufferEnvio : static_cast<int>(dados.size());
        for (qsizetype i = 0; i < dados.size(); i += bloco) {
            m_porta.write(dados.mid(i, bloco));
            if (!m_porta.waitForBytesWritten(kEspera))
                throw TefError(QStringLiteral("Falha ao enviar para a porta %1").arg(m_porta.portName()));
            // The pause follows the last block too: 50 ms adds 150 ms to a send of three blocks.
            if (m_cfg.EsperaBuffer > 0)
                QThread::msleep(m_cfg.EsperaBuffer);
        }
    }

private:
    QSerialPort m_porta;
    DispositivoSerial m_cfg;
};

class PortaArquivo : public PortaImpressora {
public:
    // Opened without waiting: a device or pipe with nobody at the other end fails at once
    // instead of holding the till; writes then wait as usual.
    explicit PortaArquivo(const QString &caminho)
    {
        // A path that does not exist is created as a file, its permissions reduced by the
        // process's umask. O_CLOEXEC keeps the descriptor out of child processes such as `lp`.
        const int fd = ::open(QFile::encodeName(caminho).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Copied at once, because building the message may itself change errno.
            const int erro = errno;
            throw TefError(QStringLiteral("Falha ao abrir %1 - %2")
                               .arg(caminho, erro == ENXIO ? QStringLiteral("dispositivo não conectado")
                                                           : QString::fromLocal8Bit(std::strerror(erro))));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // O_APPEND already appends to a file; Qt's Append would seek, which a pipe refuses.
        if (!m_arquivo.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw TefError(QStringLiteral("Falha ao abrir %1 - %2").arg(caminho, m_arquivo.errorString()));
        }
        // Kept for the error messages: a QFile opened from a descriptor does not know the path.
        m_nome = caminho;
    }
    void enviar(const QByteArray &dados) override
    {
        // A short write counts as a failure, so a receipt cut off midway is reported.
        if (m_arquivo.write(dados) != dados.size() || !m_arquivo.flush())
            throw TefError(QStringLiteral("Falha ao gravar em %1 - %2").arg(m_nome, m_arquivo.errorString()));
    }

private:
    QFile m_arquivo;
    QString m_nome;
};

// Holds only the queue's name. Each send is a print job of its own, and a wrong queue shows up
// when sending, not in `abrir`.
class PortaCups : public PortaImpressora {
public:
    explicit PortaCups(QString fila) : m_fila(std::move(fila)) {}
    void enviar(const QByteArray &dados) override
    {
        QProcess lp;
        // The arguments go as a list without a shell, so a queue name with spaces stays one
        // argument. The raw option asks CUPS to pass the printer commands on unfiltered.
        lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), m_fila, QStringLiteral("-o"), QStringLiteral("raw")});
        if (!lp.waitForStarted(kEspera))
            throw TefError(QStringLiteral("Falha ao executar lp para a fila %1: %2")
                               .arg(m_fila, QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty()
                                                ? QStringLiteral("o cliente do CUPS (lp) não está instalado")
                                                : lp.errorString()));
        lp.write(dados);
        // `lp` is given no file name and reads its standard input to the end; without this close
        // it would keep waiting for more.
        lp.closeWriteChannel();
        // Success means that `lp` accepted the job, not that paper came out. If it is still
        // running when the wait ends, that is an error, and the QProcess destructor kills it.
        if (!lp.waitForFinished(kEspera) || lp.exitCode() != 0)
            throw TefError(QStringLiteral("Falha ao imprimir na fila %1: %2")
                               .arg(m_fila, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
    }

private:
    QString m_fila;
};

// A terminal device needs its line settings (speed, parity...) made before it carries the
// printer's bytes: the usual serial names, and any other terminal such as a Bluetooth
// /dev/rfcomm0, /dev/ttyAMA0 or a pseudo-terminal.
bool ehSerial(const QString &porta)
{
    // These names are decided without opening the device, so an unplugged adapter still goes to
    // `PortaSerial`, whose error names the port.
    if (porta.startsWith(QLatin1String("/dev/ttyS")) || porta.startsWith(QLatin1String("/dev/ttyUSB"))
        || porta.startsWith(QLatin1String("/dev/ttyACM")))
        return true;
    if (!porta.startsWith(QLatin1String("/dev/")))
        return false;
    // O_NOCTTY stops the terminal from becoming the process's controlling one, and O_NONBLOCK
    // avoids waiting for a carrier signal.
    const int fd = ::open(QFile::encodeName(porta).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A device that cannot be opened is not called serial; `abrir` then takes the path to
    // `PortaArquivo`, which makes its own attempt.
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

} // namespace

std::unique_ptr<PortaImpressora> PortaImpressora::abrir(const QString &porta, const DispositivoSerial &serial)
{
    const QString p = porta.trimmed();
    if (p.isEmpty())
        throw TefError(QStringLiteral("Porta não definida"));
    if (p.startsWith(QLatin1String("TCP:"), Qt::CaseInsensitive)) {
        const QString resto = p.mid(4);
        // "TCP:cozinha:9101" gives host "cozinha" and port 9101; "TCP:cozinha" has no second colon
        // and takes 9100.
        const int doisPontos = resto.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int numero = doisPontos > 0 ? resto.mid(doisPontos + 1).toInt(&ok) : 9100;
        // Checked before the cast to 16 bits, which would silently turn 70000 into 4464.
        if (doisPontos > 0 && (!ok || numero <= 0 || numero > 65535))
            throw TefError(QStringLiteral("Porta TCP inválida: ") + p);
        return std::make_unique<PortaTcp>(doisPontos > 0 ? resto.left(doisPontos) : resto, static_cast<quint16>(numero));
    }
    // Must precede the test for a slash below: a serial path has one too and would be opened as a
    // plain file, without its speed and parity.
    if (ehSerial(p))
        return std::make_unique<PortaSerial>(p, serial);
    if (p.startsWith(QLatin1String("CUPS:"), Qt::CaseInsensitive)) {
        if (p.mid(5).trimmed().isEmpty())
            throw TefError(QStringLiteral("Porta não definida"));
        return std::make_unique<PortaCups>(p.mid(5).trimmed());
    }
    if (p.contains(QLatin1Char('/')))
        return std::make_unique<PortaArquivo>(p);
    // Only text without a slash gets here, so a bare word is taken as a queue name.
    return std::make_unique<PortaCups>(p);
}

QStringList PortaImpressora::procurar()
{
    QStringList portas;
    const auto seriais = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : seriais) {
        // Limits the serial ports alone; the entries below are still added.
        if (portas.size() >= 64)
            break;
        // The full path is needed: a bare "ttyUSB0" would be read by `abrir` as a CUPS queue.
        portas << info.systemLocation();
    }
    // The System filter is what makes device nodes appear in the listing. A missing folder simply
    // gives no names.
    for (const QString &lp : QDir(QStringLiteral("/dev/usb")).entryList({QStringLiteral("lp*")}, QDir::System))
        portas << QStringLiteral("/dev/usb/") + lp;
    for (const QString &fila : QPrinterInfo::availablePrinterNames())
        portas << QStringLiteral("CUPS:") + fila;
    // Samples: a network printer at a documentation-only address (RFC 5737),
    // a CUPS queue on this machine, a file in the temporary folder.
    portas << QStringLiteral("TCP:192.0.2.10:9100") << QStringLiteral("CUPS:ImpressoraTermica")
           << QDir::tempPath() + QStringLiteral("/posprinter.txt");
    return portas;
}

} // namespace tkavlo::tef
