#pragma once
#include "ComandosImpressora.h"

#include <QString>

namespace tkavlo::tef {

// Turns the receipt text with its tags ("<n>", "</ce>", "<qrcode>" ...) into
// the bytes of one command set. Every line ends with a line feed; "</ce>"
// centres the rest of its line; unknown tags are printed as text; "&lt;" prints a "<"
// that must not start a tag.
class TradutorTags {
public:
    struct Config {
        ConjuntoComandos conjunto = ConjuntoComandos::EscPos;
        TPosPaginaCodigo pagina = pc850;
        int colunas = 48;
        int espacoLinhas = 0;     // 0: the printer's default
        int linhasEntreCupons = 0;
    };
    explicit TradutorTags(const Config &config);
    QByteArray traduzir(const QString &texto) const;
    // The text in the code page's bytes (pcNone: accents dropped).
    QByteArray codificar(const QString &texto) const;

private:
    QByteArray linha(const QString &linha) const;
    QByteArray zera() const;

    Config m_config;
    ComandosImpressora m_cmd;
};

} // namespace tkavlo::tef
