#pragma once
#include "DispositivoSerial.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace tkavlo::tef {

// Where the printer's bytes go, chosen by the port text:
//   "TCP:host:port"                     raw socket (JetDirect, usually 9100)
//   "/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*" and any other terminal device (/dev/rfcomm0...)
//                                       serial device (DispositivoSerial settings)
//   any other path ("/dev/usb/lp0", "/tmp/saida.txt")  a device or file, appended to
//   "CUPS:queue" or a bare name         a CUPS queue, sent raw through lp
class PortaImpressora {
public:
    virtual ~PortaImpressora() = default;
    // Throws TefError when the port cannot be opened or written.
    virtual void enviar(const QByteArray &dados) = 0;

    static std::unique_ptr<PortaImpressora> abrir(const QString &porta, const DispositivoSerial &serial);
    // The ports that exist on this machine, then the documented samples.
    static QStringList procurar();
};

} // namespace tkavlo::tef
