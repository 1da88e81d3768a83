/*
 * Keeps the handshake mode and the two flow flags in step, and turns the settings into one line of
 * words and back. The flag setters and the parser go through `setHandshake`, which derives both
 * flags from the mode, so they cannot disagree. `Porta` is not part of the text.
 */
#include "DispositivoSerial.h"

#include <QStringList>

namespace tkavlo::tef {

void DispositivoSerial::setHandshake(Handshake h)
{
    m_handshake = h;
    m_hardFlow = h == hsRTS_CTS;
    m_softFlow = h == hsXON_XOFF;
}

void DispositivoSerial::setHardFlow(bool on)
{
    // Switching off clears the mode only when it is the one this flag stands for: with hsDTR_DSR
    // set, `setHardFlow(false)` changes nothing. Switching on replaces whatever mode was set.
    setHandshake(on ? hsRTS_CTS : (m_handshake == hsRTS_CTS ? hsNenhum : m_handshake));
}

void DispositivoSerial::setSoftFlow(bool on)
{
    setHandshake(on ? hsXON_XOFF : (m_handshake == hsXON_XOFF ? hsNenhum : m_handshake));
}

QString DispositivoSerial::ParamsString() const
{
    // Indexed by the enum values, so both tables must keep the order of `Paridade` and `StopBits`:
    // pEven is 2 and gives 'E'.
    static const char paridades[] = "NOEMS";
    static const char *stops[] = {"1", "1.5", "2"};
    QStringList p{QStringLiteral("BAUD=%1").arg(Baud), QStringLiteral("DATA=%1").arg(DataBits),
                  QStringLiteral("PARITY=%1").arg(QLatin1Char(paridades[Parity])),
                  QStringLiteral("STOP=%1").arg(QLatin1String(stops[Stop])),
                  QStringLiteral("HANDSHAKE=%1").arg(static_cast<int>(m_handshake))};
    if (m_hardFlow)
        p << QStringLiteral("HARDFLOW");
    if (m_softFlow)
        p << QStringLiteral("SOFTFLOW");
    p << QStringLiteral("MAXBUFFER=%1").arg(BufferEnvio) << QStringLiteral("WAIT=%1").arg(EsperaBuffer);
    return p.join(QLatin1Char(' '));
}

void DispositivoSerial::setParamsString(const QString &params)
{
    // The flag words are only noted during the loop, since a HANDSHAKE word may come after them.
    bool hard = false, soft = false, temHandshake = false;
    for (const QString &palavra : params.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString chave = palavra.section(QLatin1Char('='), 0, 0).toUpper();
        const QString valor = palavra.section(QLatin1Char('='), 1).toUpper();
        bool ok = false;
        // A word without "=" has an empty value, which leaves `ok` false, so the numeric settings
        // ignore it.
        const int n = valor.toInt(&ok);
        if (chave == QLatin1String("BAUD") && ok && n > 0)
            Baud = n;
        else if (chave == QLatin1String("DATA") && ok && n >= 5 && n <= 8)
            DataBits = n;
        else if (chave == QLatin1String("PARITY") && valor.size() == 1 && QStringLiteral("NOEMS").contains(valor))
            Parity = static_cast<Paridade>(QStringLiteral("NOEMS").indexOf(valor));
        else if (chave == QLatin1String("STOP"))
            Stop = valor == QLatin1String("2") ? s2 : (valor == QLatin1String("1.5") || valor == QLatin1String("1,5") ? s1eMeio : s1);
        else if (chave == QLatin1String("HANDSHAKE") && ok && n >= 0 && n <= 3) {
            setHandshake(static_cast<Handshake>(n));
            temHandshake = true;
        } else if (chave == QLatin1String("HARDFLOW"))
            hard = true;
        else if (chave == QLatin1String("SOFTFLOW"))
            soft = true;
        else if (chave == QLatin1String("MAXBUFFER") && ok && n >= 0)
            BufferEnvio = n;
        else if (chave == QLatin1String("WAIT") && ok && n >= 0)
            EsperaBuffer = n;
    }
    // HANDSHAKE outranks the flag words wherever it stands, as it alone can express hsDTR_DSR.
    // With both flags and no HANDSHAKE, hardware control wins. With none of the three the mode
    // returns to hsNenhum, while the other settings keep their values when their word is absent.
    if (!temHandshake)
        setHandshake(hard ? hsRTS_CTS : (soft ? hsXON_XOFF : hsNenhum));
}

} // namespace tkavlo::tef
