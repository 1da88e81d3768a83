/*
 * Ties an open port to the tag translator: activation opens the port, and printing translates with
 * the current settings and sends.
 */
#include "TPosPrinter.h"
#include "TefError.h"
#include "TradutorTags.h"

namespace tkavlo::tef {

void TPosPrinter::Ativar()
{
    // The old port closes first, since the same device may be reopened. If opening throws, the
    // printer stays inactive.
    m_porta.reset();
    m_porta = PortaImpressora::abrir(Porta, Device);
}

QByteArray TPosPrinter::traduzir(const QString &texto) const
{
    TradutorTags::Config c;
    c.conjunto = conjuntoDoModelo(Modelo);
    c.pagina = PaginaDeCodigo;
    c.colunas = ColunasFonteNormal;
    c.espacoLinhas = EspacoEntreLinhas;
    c.linhasEntreCupons = LinhasEntreCupons;
    return TradutorTags(c).traduzir(texto);
}

void TPosPrinter::Imprimir(const QString &texto)
{
    if (!m_porta)
        throw TefError(QStringLiteral("Impressora não está ativa"));
    // Stored before sending, so `Buffer` holds these bytes even when the send fails.
    m_buffer = traduzir(texto);
    m_porta->enviar(m_buffer);
}

} // namespace tkavlo::tef
