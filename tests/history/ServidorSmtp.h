#pragma once
// The loopback SMTP server of the e-mail tests (smtp_loopback.py), running while the
// object lives, with what it received.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tkavlo::test {

class ServidorSmtp {
public:
    ServidorSmtp(const QString &usuario, const QString &senha);
    ~ServidorSmtp();

    int porta() const { return m_porta; }
    // Message `n` (from 1) as received, its envelope lines and one decoded attachment; empty
    // when the server did not receive them.
    QByteArray mensagem(int n) const;
    QStringList envelope(int n) const;
    QByteArray anexo(int n, const QString &nome) const;
    QString pasta() const { return m_pasta.path(); }

private:
    QTemporaryDir m_pasta;
    QProcess m_processo;
    int m_porta = 0;
};

} // namespace tkavlo::test
