#pragma once
// The two DANFE NFC-e layouts as report templates for continuous roll paper.
#include "DANFCeSettings.h"
#include "DanfeSaida.h"

#include "model/nfe.hpp"
#include "reports/ReportTemplate.h"
#include "reports/TextMetrics.h"

namespace tkavlo::receipt {

struct DadosDanfe {
    const fiscal::NFe &nfe;
    QString qrCode;     // QR-code content
    QString urlChave;   // consultation address
    bool resumido = false;
};

// The rows of each layout, in printing order, into any output.
void montarVenda(const DadosDanfe &dados, const DANFCeSettings &cfg, DanfeSaida &saida);
void montarCancelamento(const DadosDanfe &dados, const DANFCeSettings &cfg, DanfeSaida &saida);

reports::ReportTemplate layoutVenda(const DadosDanfe &dados, const DANFCeSettings &cfg, reports::TextMetrics &metrics);
reports::ReportTemplate layoutCancelamento(const DadosDanfe &dados, const DANFCeSettings &cfg,
                                           reports::TextMetrics &metrics);

} // namespace tkavlo::receipt
