#pragma once
// Enumerations of the layout kept symbolically in the model; their numeric value is the
// layout's code (written with static_cast<int>).
namespace tkavlo::fiscal {

enum class TpAmb { taProducao = 1, taHomologacao = 2 };
enum class TpEmis { teNormal = 1, teContingencia = 2, teSCAN = 3, teDPEC = 4, teFSDA = 5, teSVCAN = 6, teSVCRS = 7,
                    teOffLine = 9 };
enum class ModeloDF { moNFe = 55, moNFCe = 65 };
enum class VersaoQRCode { veqr000 = 0, veqr100 = 1, veqr200 = 2 };
enum class CRT { crtSimplesNacional = 1, crtSimplesExcessoReceita = 2, crtRegimeNormal = 3, crtMEI = 4 };
enum class IndIEDest { inContribuinte = 1, inIsento = 2, inNaoContribuinte = 9 };
enum class ModFrete { mfContaEmitente = 0, mfContaDestinatario = 1, mfContaTerceiros = 2, mfProprioRemetente = 3,
                      mfProprioDestinatario = 4, mfSemFrete = 9 };

inline const char* TpAmbTexto(TpAmb a) { return a == TpAmb::taProducao ? "1" : "2"; }

}  // namespace tkavlo::fiscal
