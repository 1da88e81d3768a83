#pragma once
#include <QMdiArea>

namespace tkavlo {

// The main window's working area: a cool gradient with the suite's name
// watermarked in the middle, behind the child windows.
class MdiBackground : public QMdiArea {
public:
    explicit MdiBackground(QWidget *parent = nullptr) : QMdiArea(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tkavlo
