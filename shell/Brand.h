#pragma once
#include <QIcon>
#include <QString>
#include <QWidget>

namespace tkavlo {

// The maker's contact line shown in the login footer and the main window's status bar.
QString linhaContato();
// The support address alone, for the login footer.
QString contatoSuporte();
// Version text of the program.
QString versaoPrograma();

// The program's window icon (a receipt slip on the brand's blue), for every window.
QIcon iconePrograma();

// The painted brand picture of the login window: the suite's name over a cool
// blue gradient with a stylised receipt.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tkavlo
