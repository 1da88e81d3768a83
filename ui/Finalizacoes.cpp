/*
 * Maps lower-cased window names to finalisation makers and opens them through CriaForm, which
 * expects a factory without a sale-entry window; abre binds `tela` into one.
 */
#include "ui/Finalizacoes.h"

#include "ui/WindowSession.h"

#include <QHash>

namespace tkavlo::Finalizacoes {

namespace {

QHash<QString, FabricaFinalizacao> &fabricas()
{
    static QHash<QString, FabricaFinalizacao> f;
    return f;
}

} // namespace

void registra(const QString &nome, FabricaFinalizacao fabrica)
{
    fabricas().insert(nome.toLower(), std::move(fabrica));
}

void remove(const QString &nome)
{
    fabricas().remove(nome.toLower());
}

bool contem(const QString &nome)
{
    return fabricas().contains(nome.toLower());
}

QWidget *abre(WindowSession &principal, const QString &nome, TelaEntradaVenda &tela)
{
    // An unknown name yields an empty function, passed on as an empty factory so that CriaForm
    // still handles the request.
    const FabricaFinalizacao fabrica = fabricas().value(nome.toLower());
    return principal.CriaForm(nome, fabrica ? FormFactory([fabrica, &tela](WindowSession &p) { return fabrica(p, tela); })
                                            : FormFactory());
}

} // namespace tkavlo::Finalizacoes
