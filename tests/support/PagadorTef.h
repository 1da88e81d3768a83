#pragma once
#include "tef/TefDialogos.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <tuple>
#include <utility>

namespace tkavlo::test {

// The finalisation window's side of the hand-over to the card console: answers its
// add-payment dialog with the queued (code, value) pairs, refusing once none is left,
// and keeps the payment code each dialog started on. Installed while it lives.
class PagadorTef : public tef::TefDialogos {
public:
    PagadorTef() { tef::setTefDialogos(this); }
    ~PagadorTef() override { tef::setTefDialogos(nullptr); }
    PagadorTef(const PagadorTef &) = delete;
    PagadorTef &operator=(const PagadorTef &) = delete;

    QList<std::pair<QString, QString>> pagamentos;
    QStringList sugeridos;

    int menu(QWidget *, const Menu &, int &) override { return QDialog::Rejected; }
    int campo(QWidget *, const Campo &, QString &) override { return QDialog::Rejected; }
    void mensagem(QWidget *, const QString &, int) override {}
    bool incluirPagamento(QWidget *, QString &codigo, QString &valor) override
    {
        sugeridos << codigo;
        if (pagamentos.isEmpty())
            return false;
        std::tie(codigo, valor) = pagamentos.takeFirst();
        return true;
    }
    bool configurarSerial(QWidget *, QString &, tef::DispositivoSerial &) override { return false; }
};

} // namespace tkavlo::test
