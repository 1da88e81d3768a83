#pragma once
#include "PosPrinterTipos.h"

#include <QByteArray>

namespace tkavlo::tef {

// The bytes of each printer command in one command set; an empty command is
// one the set does not have (the tag is then dropped).
struct ComandosImpressora {
    QByteArray zera;
    QByteArray negritoLiga, negritoDesliga;
    QByteArray expandidoLiga, expandidoDesliga;
    QByteArray condensadoLiga, condensadoDesliga;
    QByteArray invertidoLiga, invertidoDesliga;
    QByteArray sublinhadoLiga, sublinhadoDesliga;
    QByteArray italicoLiga, italicoDesliga;
    QByteArray centraliza, alinhaEsquerda;
    QByteArray corteParcial, corteTotal;
    QByteArray espacoLinhas;  // followed by the spacing byte
    QByteArray paginaCodigo;  // followed by the table number

    static ComandosImpressora de(ConjuntoComandos conjunto);
    // The printer's own QR command for `dados` with modules `largura` dots wide.
    static QByteArray qrCode(ConjuntoComandos conjunto, const QByteArray &dados, int largura);
    // The table number for the code-page command; -1 when none is sent.
    static int numeroPaginaCodigo(TPosPaginaCodigo pagina);
};

} // namespace tkavlo::tef
