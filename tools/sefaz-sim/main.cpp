// sefaz-sim: a local tax authority for the tests and the demo (see --help).
#include <httplib.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "Ouvinte.h"
#include "Simulador.h"
#include "fiscal/exchange/Erro.h"

namespace {

// Printed as typed by --help: in a raw string the quotes, line breaks and the backslash of the
// usage example need no escaping. A closing parenthesis directly followed by a double quote would
// end the text early.
const char* kAjuda = R"(sefaz-sim - autoridade fiscal local (NFC-e, leiaute 4.00) para testes e demonstração

Servidor HTTPS (TLS 1.2+) somente em 127.0.0.1, que exige certificado de cliente emitido pela AC
configurada. Fala SOAP 1.2 para: autorização (NFeAutorizacao4, síncrona), consulta de recibo
(NFeRetAutorizacao4), consulta de protocolo (NFeConsultaProtocolo4), status (NFeStatusServico4),
eventos (NFeRecepcaoEvento4: cancelamento 110111 e cancelamento por substituição 110112) e
inutilização de numeração (NFeInutilizacao4);
o serviço é reconhecido pelo elemento da mensagem, qualquer caminho serve (ex.: /ws/NFeAutorizacao4).

Uso:
  sefaz-sim --cert servidor.pem --chave servidor.key --ca-clientes ca.pem \
            --schemas PASTA_SCHEMAS --dados PASTA_DADOS [--porta N] [--cenario TEXTO]
            [--arquivo-cenario ARQUIVO] [--atraso-ms N] [--prazo-cancelamento MIN]
            [--limite-identificacao VALOR]

  --porta N            porta em 127.0.0.1 (0 = uma porta livre; a escolhida é impressa como "PORTA N")
  --dados PASTA        o que foi autorizado fica em PASTA/autorizadas (sobrevive a reinícios);
                       cada requisição é anotada em PASTA/requisicoes.log
  --cenario TEXTO      comportamento padrão (padrão: 100)
  --arquivo-cenario F  arquivo com um cenário, relido a cada requisição (tem precedência)
  --atraso-ms N        duração das respostas lentas (padrão 8000)
  --prazo-cancelamento MIN
                       prazo do cancelamento, em minutos desde a autorização (padrão 30; 0 = nenhum
                       cancelamento no prazo); o arquivo PASTA_DADOS/prazo-cancelamento, quando existe,
                       tem precedência e é relido a cada requisição
  --limite-identificacao VALOR
                       total (ex.: 10000.00, o padrão) a partir do qual a NFC-e sem CPF, CNPJ ou
                       idEstrangeiro do consumidor é rejeitada (719)

Cenários (separados por vírgula):
  100 | 110 | 150 | 301        protocolo com esse cStat
  rejeicao:COD:MOTIVO          protocolo rejeitado com esse código e motivo
  autoriza:COD:CMSG:MENSAGEM   autoriza (nProt, guardado) com esse cStat, talvez desconhecido do cliente,
                               e a mensagem cMsg/xMsg ao emissor
  recibo:N                     responde 103 com recibo; a consulta do recibo dá N vezes 105 e então 104
  lento-antes                  demora além do tempo limite do cliente sem autorizar
  lento-depois                 autoriza e guarda, e só então demora (a "resposta perdida")
  http500 | malformado | vazio | sem-resultado | namespace-errado | corte
  aspas-simples                a consulta devolve protNFe com aspas simples
  digest-caixa                 a consulta devolve digVal com maiúsculas/minúsculas trocadas
  consulta:217|656|108|109     a consulta de protocolo responde esse cStat, sem veredito
  paralisado | paralisado:109  todos os serviços (status inclusive) respondem 108 (ou 109), sem processar
  fora-do-ar                   a porta fica fechada (conexão recusada) enquanto o cenário for esse;
                               reaberta na mesma porta quando ele mudar (só no arquivo de cenário)
Por documento: uma descrição de item (xProd) com "SIM:" seguido de um cenário, por exemplo
  "SABAO SIM:rejeicao:539:Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso".

Um cenário desconhecido (no arquivo ou em "SIM:") é respondido com cStat 999 e anotado no log.
"SIM:" vale em qualquer item (em homologação a descrição do item 1 é trocada pelo texto fixo).

Validações: corpo até 1 MiB (413), XML com DOCTYPE recusado, schema (215/225), assinatura com
certificado da AC e Reference "#NFe"+chave no próprio documento (297), certificado sem CNPJ (292),
CNPJ-base do certificado diferente do emit/CNPJ (213), dígito da chave (502), as regras da
reforma tributária num documento com IBS/CBS (NT 2025.002: 1020-1150), GTIN com dígito
verificador errado (611 cEAN, 612 cEANTrib), NFC-e a partir do limite sem identificação do
consumidor (719), chave já autorizada (204 com o protocolo anterior), outra chave com o mesmo
emitente, modelo, série e número de uma já autorizada ou denegada (539).

Certificados de teste: tools/make-test-certs.sh PASTA [CNPJ] (AC, servidor, cliente .pfx com PIN).
)";

// Returns the value that follows option `i` and moves `i` onto it, so the loop's own ++i then
// steps to the next option. With `--porta 8443` as the first two arguments, `i` enters as 1,
// argv[2] is returned and the loop goes on at 3.
std::string argumento(int argc, char** argv, int& i) {
    if (i + 1 >= argc) {
        std::cerr << "Falta o valor de " << argv[i] << "\n";
        std::exit(2);
    }
    return argv[++i];
}

}  // namespace

// The options, the default scenario and the simulator's construction are checked in that order
// before any listener is created. The exit status is 2 for a wrong command line, 1 when the
// simulator cannot be built, 0 after --help, and otherwise what servirComQuedas returns.
int main(int argc, char** argv) {
    sefazsim::ConfigSimulador config;
    std::string cert, chave;
    int porta = 0;
    // A repeated option keeps its last value. The identification limit is typed in reais and kept
    // in centavos: 19.99 * 100.0 gives 1998.9999999999998 in binary floating point, which llround
    // turns into 1999 where a plain conversion would cut it to 1998.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kAjuda;
            return 0;
        } else if (a == "--cert") cert = argumento(argc, argv, i);
        else if (a == "--chave") chave = argumento(argc, argv, i);
        else if (a == "--ca-clientes") config.caClientes = argumento(argc, argv, i);
        else if (a == "--schemas") config.schemas = argumento(argc, argv, i);
        else if (a == "--dados") config.dados = argumento(argc, argv, i);
        else if (a == "--porta") porta = std::atoi(argumento(argc, argv, i).c_str());
        else if (a == "--cenario") config.cenario = argumento(argc, argv, i);
        else if (a == "--arquivo-cenario") config.arquivoCenario = argumento(argc, argv, i);
        else if (a == "--atraso-ms") config.atrasoMs = std::atoi(argumento(argc, argv, i).c_str());
        else if (a == "--prazo-cancelamento") config.prazoCancelamentoMin = std::atoi(argumento(argc, argv, i).c_str());
        else if (a == "--limite-identificacao")
            config.limiteIdentificacaoCentavos = std::llround(std::strtod(argumento(argc, argv, i).c_str(), nullptr) * 100.0);
        else {
            std::cerr << "Opção desconhecida: " << a << " (veja --help)\n";
            return 2;
        }
    }
    if (cert.empty() || chave.empty() || config.caClientes.empty() || config.schemas.empty() || config.dados.empty()) {
        std::cerr << "Informe --cert, --chave, --ca-clientes, --schemas e --dados (veja --help)\n";
        return 2;
    }
    std::string erro;
    // Parsed only to refuse a bad text at start-up; the result is dropped and config keeps the
    // text.
    if (!sefazsim::Cenario::ler(config.cenario, &erro)) {
        std::cerr << erro << "\n";
        return 2;
    }
    std::unique_ptr<sefazsim::Simulador> simulador;
    try {
        // The constructor takes its settings by value, so the simulator gets its own copy and a
        // later change to this config would not reach it.
        simulador = std::make_unique<sefazsim::Simulador>(config);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Writing to a connection the client has already closed raises SIGPIPE, which would end the
    // process; ignored, the write just fails. A client that gives up during a stalled answer can
    // lead to this.
    std::signal(SIGPIPE, SIG_IGN);
    // A factory, so each call gives a fresh listener while the simulator outside it keeps its
    // state. It captures main's variables by reference, which holds because they live until
    // servirComQuedas returns.
    const auto criar = [&]() -> std::unique_ptr<httplib::SSLServer> {
        // The client CA as third argument makes the TLS handshake demand a client certificate and
        // check it against that CA.
        auto servidor = std::make_unique<httplib::SSLServer>(cert.c_str(), chave.c_str(), config.caClientes.c_str());
        if (!servidor->is_valid()) {
            std::cerr << "Certificado ou chave do servidor inválidos\n";
            return nullptr;
        }
        servidor->set_tcp_nodelay(true);
        servidor->set_payload_max_length(config.tamanhoMaximo);  // larger bodies get 413 unread
        // The pattern takes a POST to whatever path. httplib runs handlers on a pool of threads,
        // so several requests can be inside atender at the same time.
        servidor->Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
            sefazsim::Resposta r = simulador->atender(req.path, req.body);
            // The stall comes after atender has returned, so whatever it stored is already in
            // place while the client waits.
            if (r.atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.atrasoMs));
            res.status = r.statusHttp;
            if (r.cortar) {
                // The provider runs after this handler has returned and `r` is gone; the shared
                // pointer it captures keeps the text alive until then.
                auto corpo = std::make_shared<std::string>(r.corpo);
                // The full length is announced but only half is sent. For 1000 bytes, the first
                // call has offset 0 and writes 500; the next has offset 500 and returns false, so
                // the client sees the connection close 500 bytes short.
                res.set_content_provider(corpo->size(), "application/soap+xml; charset=utf-8",
                                         [corpo](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;  // closes the connection mid-way
                                             sink.write(corpo->data(), corpo->size() / 2);
                                             return true;
                                         });
            } else {
                res.set_content(r.corpo, "application/soap+xml; charset=utf-8");
            }
        });
        return servidor;
    };
    return sefazsim::servirComQuedas(criar, porta, [&config] { return sefazsim::cenarioForaDoAr(config); });
}
