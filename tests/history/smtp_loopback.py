#!/usr/bin/env python3
"""A small SMTP server on loopback for the e-mail tests.

usage: smtp_loopback.py FOLDER USER PASSWORD

Listens on 127.0.0.1 (port chosen by the system, written to FOLDER/porta), accepts
AUTH PLAIN and AUTH LOGIN with the given credentials, and for each message received writes
FOLDER/mensagem-N.eml, FOLDER/envelope-N.txt (sender and recipients) and each attachment,
decoded, as FOLDER/anexo-N-<file name>.
"""
import base64
import email
import email.policy
import os
import socketserver
import sys

pasta, usuario, senha = sys.argv[1], sys.argv[2], sys.argv[3]
contador = [0]


class Sessao(socketserver.StreamRequestHandler):
    def escreve(self, linha):
        self.wfile.write((linha + "\r\n").encode())
        self.wfile.flush()

    def le(self):
        return self.rfile.readline().decode("utf-8", "replace").rstrip("\r\n")

    def autentica(self, partes):
        mecanismo = partes[1].upper()
        if mecanismo == "PLAIN":
            if len(partes) > 2:
                dados = partes[2]
            else:
                self.escreve("334 ")
                dados = self.le()
            campos = base64.b64decode(dados).split(b"\0")
            return campos[-2].decode() == usuario and campos[-1].decode() == senha
        if mecanismo == "LOGIN":
            if len(partes) > 2:
                nome = base64.b64decode(partes[2]).decode()
            else:
                self.escreve("334 VXNlcm5hbWU6")
                nome = base64.b64decode(self.le()).decode()
            self.escreve("334 UGFzc3dvcmQ6")
            return nome == usuario and base64.b64decode(self.le()).decode() == senha
        return False

    def grava(self, remetente, destinos, dados):
        contador[0] += 1
        n = contador[0]
        with open(os.path.join(pasta, "mensagem-%d.eml" % n), "wb") as f:
            f.write(dados)
        with open(os.path.join(pasta, "envelope-%d.txt" % n), "w") as f:
            f.write("\n".join([remetente] + destinos) + "\n")
        mensagem = email.message_from_bytes(dados, policy=email.policy.default)
        for anexo in mensagem.iter_attachments():
            nome = os.path.basename(anexo.get_filename() or "sem-nome")
            with open(os.path.join(pasta, "anexo-%d-%s" % (n, nome)), "wb") as f:
                f.write(anexo.get_payload(decode=True))

    def handle(self):
        self.escreve("220 loopback ESMTP")
        remetente, destinos, autenticado = "", [], False
        while True:
            bruta = self.rfile.readline()
            if not bruta:
                return
            linha = bruta.decode("utf-8", "replace").rstrip("\r\n")
            comando = linha.split(" ", 1)[0].upper()
            if comando in ("EHLO", "HELO"):
                self.wfile.write(b"250-loopback\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n")
                self.wfile.flush()
            elif comando == "AUTH":
                autenticado = self.autentica(linha.split())
                self.escreve("235 ok" if autenticado else "535 credenciais recusadas")
            elif comando == "MAIL":
                if not autenticado:
                    self.escreve("530 autenticacao exigida")
                    continue
                remetente, destinos = linha.split(":", 1)[1].strip(), []
                self.escreve("250 ok")
            elif comando == "RCPT":
                destinos.append(linha.split(":", 1)[1].strip())
                self.escreve("250 ok")
            elif comando == "DATA":
                self.escreve("354 fim com <CRLF>.<CRLF>")
                linhas = []
                while True:
                    l = self.rfile.readline()
                    if l in (b".\r\n", b".\n", b""):
                        break
                    linhas.append(l[1:] if l.startswith(b"..") else l)
                self.grava(remetente, destinos, b"".join(linhas))
                self.escreve("250 recebida")
            elif comando == "QUIT":
                self.escreve("221 tchau")
                return
            else:
                self.escreve("250 ok")


servidor = socketserver.TCPServer(("127.0.0.1", 0), Sessao)
with open(os.path.join(pasta, "porta.tmp"), "w") as f:
    f.write(str(servidor.server_address[1]))
os.replace(os.path.join(pasta, "porta.tmp"), os.path.join(pasta, "porta"))
servidor.serve_forever()
