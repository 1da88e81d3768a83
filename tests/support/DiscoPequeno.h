#pragma once
// A full disk on demand: a small file system of its own mounted on a folder (root only), and a
// file that fills it to the last byte.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace tkavlo::test {

// Fills the file system of `arquivo` to its last byte.
inline void encheODisco(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    for (const qsizetype bloco : {qsizetype(64 * 1024), qsizetype(1)}) {
        const QByteArray dados(bloco, 'x');
        while (f.write(dados) > 0) {
        }
    }
}

// A small file system of its own mounted on a folder for as long as it lives (root only).
struct DiscoPequeno {
    QString pasta;
    bool montado = false;
    explicit DiscoPequeno(const QString &p) : pasta(p)
    {
        QDir().mkpath(pasta);
        montado = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tkavlo-disco-cheio", pasta}) == 0;
    }
    ~DiscoPequeno()
    {
        if (montado)
            QProcess::execute("umount", {"-l", pasta});
    }
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;
};

} // namespace tkavlo::test
