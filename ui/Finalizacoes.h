#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace tkavlo {

class TelaEntradaVenda;
class WindowSession;

// Makes the finalisation window of the document open in `tela`, the window that opens it.
using FabricaFinalizacao = std::function<QWidget *(WindowSession &principal, TelaEntradaVenda &tela)>;

// The finalisation windows of the sale-entry windows, by window name. The module that has a
// finalisation registers it once at start-up; a sale-entry window opens it handing itself, so
// the finalisation works on the document it was handed and on no other.
namespace Finalizacoes {
void registra(const QString &nome, FabricaFinalizacao fabrica);
void remove(const QString &nome);
bool contem(const QString &nome);
// Opens the finalisation `nome` of `tela`'s document (an open one is brought forward); nullptr
// when none is registered or it could not be made (the main window has said so).
QWidget *abre(WindowSession &principal, const QString &nome, TelaEntradaVenda &tela);
} // namespace Finalizacoes

} // namespace tkavlo
