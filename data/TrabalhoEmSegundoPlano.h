#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QThread;

namespace tkavlo {

// Runs database work that nobody waits for (the minute's transmission of offline documents, say)
// in a thread of its own, on a connection of its own cloned from the till's, so that a slow
// network or tax authority never freezes the window the cashier is using. The work returns what
// to do with its result; that runs afterwards on this object's thread (the interface thread),
// where widgets may be touched. One run at a time.
class TrabalhoEmSegundoPlano : public QObject {
public:
    using Continuacao = std::function<void()>;
    using Trabalho = std::function<Continuacao(QSqlDatabase)>;

    // `modelo`: the open connection whose settings the worker's connection copies.
    TrabalhoEmSegundoPlano(const QSqlDatabase &modelo, QObject *parent = nullptr);
    // Waits for a run still going: its connection must close before the program's.
    ~TrabalhoEmSegundoPlano() override;

    // Starts `trabalho`; false (nothing started) while the previous run is still going. An
    // exception of the work, or a connection that cannot be opened, is written to the technical
    // log and nothing runs afterwards.
    bool inicia(Trabalho trabalho);
    bool ocupado() const { return m_thread != nullptr; }

private:
    QString m_modelo;
    QThread *m_thread = nullptr;
};

} // namespace tkavlo
