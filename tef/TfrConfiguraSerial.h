#pragma once
#include "device/DispositivoSerial.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace tkavlo::tef {

// Serial-port settings of the receipt printer; every change goes straight into
// the dialog's device, whose flow settings are read back after a change.
class TfrConfiguraSerial : public QDialog {
    Q_OBJECT
public:
    explicit TfrConfiguraSerial(QWidget *parent = nullptr);

    DispositivoSerial Device;
    // Fills the controls from Device (call after setting it, before showing).
    void carregar();

    QComboBox *cmbPortaSerial;
    QComboBox *cmbBaudRate;
    QComboBox *cmbDataBits;
    QComboBox *cmbParity;
    QComboBox *cmbStopBits;
    QComboBox *cmbHandShaking;
    QCheckBox *chHardFlow;
    QCheckBox *chSoftFlow;
    QSpinBox *seMaxBandwidth;
    QSpinBox *seSendBytesInterval;

private:
    void lerFluxo();
    bool m_carregando = false;
};

} // namespace tkavlo::tef
