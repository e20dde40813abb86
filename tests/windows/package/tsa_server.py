"""A throwaway RFC 3161 timestamp authority on a loopback port, for the
signing test: each POSTed timestamp query is answered by `openssl ts -reply`
with the test TSA's key. Writes the port to PORT_FILE once listening.
    tsa_server.py TSA_KEY TSA_CERT TSA_CONFIG PORT_FILE
"""
import http.server
import subprocess
import sys

key, cert, config, port_file = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        reply = subprocess.run(
            ["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
             "-inkey", key, "-signer", cert, "-out", "/dev/stdout"],
            input=query, capture_output=True, check=False)
        if reply.returncode != 0:
            sys.stderr.write(reply.stderr.decode(errors="replace"))
            self.send_response(500)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w", encoding="ascii") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
