/*
 * Builds the serial-port dialog and keeps its controls and Device in step. Each control writes its
 * change to Device at once, so Cancelar does not undo changes there; a caller must look at the
 * dialog's result before using it. carregar goes the other way, from Device to the controls. The
 * three flow controls show one shared setting, so after a change to one of them lerFluxo reads
 * them all back. m_carregando is raised while code fills the controls, so that their signals are
 * not taken for the user's input.
 */
#include "TfrConfiguraSerial.h"
#include "device/TefError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>

namespace tkavlo::tef {

namespace {
// Spaces around the number are accepted. The ok flag is needed because toInt also returns 0 on
// failure, which would look like a typed zero.
int inteiro(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw TefError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto), "EConvertError");
    return v;
}
} // namespace

TfrConfiguraSerial::TfrConfiguraSerial(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frConfiguraSerial"));
    setWindowTitle(QStringLiteral("Porta Serial"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    cmbPortaSerial = new QComboBox(this);
    cmbPortaSerial->setEditable(true);
    // The machine's serial devices, not another platform's names.
    QStringList portas;
    // systemLocation gives the full device path, the same form as the fixed names added below.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        portas << info.systemLocation();
    // Offers ttyS0 to ttyS3 even when they were not detected; the check keeps a detected one from
    // being listed twice. The box is editable, so other paths can be typed.
    for (int i = 0; i < 4; ++i)
        if (!portas.contains(QStringLiteral("/dev/ttyS%1").arg(i)))
            portas << QStringLiteral("/dev/ttyS%1").arg(i);
    cmbPortaSerial->addItems(portas);
    cmbBaudRate = new QComboBox(this);
    cmbBaudRate->setEditable(true);
    cmbBaudRate->addItems({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                           "57600", "115200"});
    cmbDataBits = new QComboBox(this);
    cmbDataBits->setEditable(true);
    cmbDataBits->addItems({"5", "6", "7", "8"});
    cmbParity = new QComboBox(this);
    cmbParity->addItems({"None", "Odd", "Even", "Mark", "Space"});
    cmbStopBits = new QComboBox(this);
    cmbStopBits->addItems({"1", "1,5", "2"});
    cmbHandShaking = new QComboBox(this);
    cmbHandShaking->addItems({"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"});
    chHardFlow = new QCheckBox(QStringLiteral("HardFlow"), this);
    chSoftFlow = new QCheckBox(QStringLiteral("SoftFlow"), this);
    seMaxBandwidth = new QSpinBox(this);
    // A spin box stops at 99 by default and setValue clamps to the range, so without this larger
    // settings would be shown wrongly.
    seMaxBandwidth->setRange(0, 999999);
    seSendBytesInterval = new QSpinBox(this);
    seSendBytesInterval->setRange(0, 9999);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Porta Serial"), cmbPortaSerial);
    form->addRow(QStringLiteral("&Baud rate (Bits por Segundo)"), cmbBaudRate);
    form->addRow(QStringLiteral("&Data Bits (Bits de Dados)"), cmbDataBits);
    form->addRow(QStringLiteral("&Parity (Paridade)"), cmbParity);
    form->addRow(QStringLiteral("&Stop Bits (Bits de Parada)"), cmbStopBits);
    form->addRow(QStringLiteral("&Handshaking (Controle de Fluxo)"), cmbHandShaking);
    form->addRow(chHardFlow, chSoftFlow);
    auto *envio = new QGroupBox(QStringLiteral("Envio de Dados"), this);
    auto *envioForm = new QFormLayout(envio);
    envioForm->addRow(QStringLiteral("Buffer de Envio:"), seMaxBandwidth);
    envioForm->addRow(QStringLiteral("Espera Buffer:"), seSendBytesInterval);
    form->addRow(envio);
    auto *botoes = new QDialogButtonBox(this);
    botoes->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    form->addRow(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The handlers are connected after the lists are filled, because adding the first item already
    // changes the current one and would overwrite Device with it.
    connect(cmbPortaSerial, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!m_carregando)
            Device.Porta = t;
    });
    connect(cmbBaudRate, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!m_carregando)
            Device.Baud = inteiro(t);
    });
    connect(cmbDataBits, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!m_carregando)
            Device.DataBits = inteiro(t);
    });
    // The position is cast straight to the enum, here and for stop bits and handshaking, so the
    // order of the list items must stay that of the enum values.
    connect(cmbParity, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_carregando)
            Device.Parity = static_cast<DispositivoSerial::Paridade>(i);
    });
    connect(cmbStopBits, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_carregando)
            Device.Stop = static_cast<DispositivoSerial::StopBits>(i);
    });
    connect(cmbHandShaking, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando)
            return;
        Device.setHandshake(static_cast<DispositivoSerial::Handshake>(i));
        // Setting the handshake can change what the two check boxes should show, so all three are
        // read back from Device.
        lerFluxo();
    });
    connect(chHardFlow, &QCheckBox::toggled, this, [this](bool on) {
        if (m_carregando)
            return;
        Device.setHardFlow(on);
        lerFluxo();
    });
    connect(chSoftFlow, &QCheckBox::toggled, this, [this](bool on) {
        if (m_carregando)
            return;
        Device.setSoftFlow(on);
        lerFluxo();
    });
    connect(seMaxBandwidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_carregando)
            Device.BufferEnvio = v;
    });
    connect(seSendBytesInterval, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_carregando)
            Device.EsperaBuffer = v;
    });
}

// Values are shown as Device holds them; a port or speed that is not in the list still appears, as
// those boxes are editable.
void TfrConfiguraSerial::carregar()
{
    m_carregando = true;
    cmbPortaSerial->setCurrentText(Device.Porta);
    cmbBaudRate->setCurrentText(QString::number(Device.Baud));
    cmbDataBits->setCurrentText(QString::number(Device.DataBits));
    cmbParity->setCurrentIndex(Device.Parity);
    cmbStopBits->setCurrentIndex(Device.Stop);
    seMaxBandwidth->setValue(Device.BufferEnvio);
    seSendBytesInterval->setValue(Device.EsperaBuffer);
    m_carregando = false;
    // The flow controls come last and need no flag from here, since lerFluxo raises it itself.
    lerFluxo();
}

void TfrConfiguraSerial::lerFluxo()
{
    // Puts back the earlier state instead of false, so a call made during a load would not end the
    // protection too early.
    const bool antes = m_carregando;
    m_carregando = true;
    cmbHandShaking->setCurrentIndex(Device.handshake());
    chHardFlow->setChecked(Device.hardFlow());
    chSoftFlow->setChecked(Device.softFlow());
    m_carregando = antes;
}

} // namespace tkavlo::tef
