#!/usr/bin/env bash
# Generates the certificates of the test/demo tax authority into a folder (never committed):
#   ca.pem / ca.key            test certification authority
#   servidor.pem / servidor.key  server certificate for 127.0.0.1 and localhost (sefaz-sim)
#   cliente.pfx                e-CNPJ A1 client certificate (CNPJ in the otherName 2.16.76.1.3.3
#                              and after ":" in the CN), protected by a PIN
#   cliente.pin                the PIN (mode 600; generated unless TKAVLO_CERT_PIN is set)
#   cliente.serie              the client certificate's serial number (hex)
# Usage: make-test-certs.sh PASTA [CNPJ] [RAZAO_SOCIAL]
set -euo pipefail
out="${1:?uso: make-test-certs.sh PASTA [CNPJ] [RAZAO_SOCIAL]}"
cnpj="${2:-11222333000181}"
razao="${3:-EMPRESA DEMONSTRACAO LTDA}"
mkdir -p "$out"
umask 077
cd "$out"
pin="${TKAVLO_CERT_PIN:-$(openssl rand -hex 6)}"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 \
  -subj "/C=BR/O=tKavlo Teste/CN=tKavlo AC de Teste" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

cat > servidor.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
openssl req -newkey rsa:2048 -nodes -keyout servidor.key -out servidor.csr -subj "/C=BR/O=tKavlo Teste/CN=localhost" 2>/dev/null
openssl x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -set_serial "0x$(openssl rand -hex 8)" -days 825 \
  -sha256 -extfile servidor.ext -out servidor.pem 2>/dev/null

serie="$(openssl rand -hex 8 | sed 's/^0/1/')"
cat > cliente.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage=clientAuth,emailProtection
subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:${cnpj}
EXT
openssl req -newkey rsa:2048 -nodes -keyout cliente.key -out cliente.csr \
  -subj "/C=BR/O=ICP-Brasil/OU=Teste/CN=${razao}:${cnpj}" 2>/dev/null
openssl x509 -req -in cliente.csr -CA ca.pem -CAkey ca.key -set_serial "0x${serie}" -days 365 -sha256 \
  -extfile cliente.ext -out cliente.pem 2>/dev/null
openssl pkcs12 -export -inkey cliente.key -in cliente.pem -name "${razao}" -out cliente.pfx -passout fd:3 3<<<"$pin"
printf '%s' "$pin" > cliente.pin
printf '%s\n' "$serie" | tr 'a-f' 'A-F' > cliente.serie
rm -f servidor.csr servidor.ext cliente.csr cliente.ext cliente.key
chmod 600 cliente.pin cliente.pfx ca.key servidor.key
echo "Certificados de teste gerados em $(pwd) (série do cliente: $(cat cliente.serie))"
