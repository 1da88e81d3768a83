cmake_minimum_required(VERSION 3.25)
# Compiles the two TSV tables into a C++ source (raw string literals).
# Usage: cmake -DCLASS=... -DCST=... -DOUT=... -P gerar_tabelas.cmake
file(READ "${CLASS}" classificacoes)
file(READ "${CST}" csts)
file(WRITE "${OUT}" "// Generated from fiscal/reforma/*.tsv: do not edit.\n"
  "namespace tkavlo::fiscal::reforma {\n"
  "extern const char* const kTabelaClassTrib = R\"tsv(${classificacoes})tsv\";\n"
  "extern const char* const kTabelaCst = R\"tsv(${csts})tsv\";\n"
  "}\n")
