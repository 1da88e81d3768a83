#pragma once
#include <QString>

namespace tkavlo::tef {

// The settings of a serial device and their text form
// ("BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=0 HARDFLOW SOFTFLOW MAXBUFFER=0 WAIT=0").
// Handshaking and the two flow flags are kept consistent with one another.
class DispositivoSerial {
public:
    enum Paridade { pNone, pOdd, pEven, pMark, pSpace };
    enum StopBits { s1, s1eMeio, s2 };
    enum Handshake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

    QString Porta;
    int Baud = 9600;
    int DataBits = 8;
    Paridade Parity = pNone;
    StopBits Stop = s1;
    int BufferEnvio = 0;  // bytes per write, 0: whole text
    int EsperaBuffer = 0; // milliseconds between writes

    Handshake handshake() const { return m_handshake; }
    bool hardFlow() const { return m_hardFlow; }
    bool softFlow() const { return m_softFlow; }
    void setHandshake(Handshake h);
    void setHardFlow(bool on);
    void setSoftFlow(bool on);

    QString ParamsString() const;
    // Unknown words are ignored; a value that does not convert keeps the previous one.
    void setParamsString(const QString &params);

private:
    Handshake m_handshake = hsNenhum;
    bool m_hardFlow = false;
    bool m_softFlow = false;
};

} // namespace tkavlo::tef
