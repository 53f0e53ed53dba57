#!/usr/bin/env python3
"""A hostile UPnP gateway for the router tests, run in the router namespace: it answers every
discovery on the LAN side, and its description is either never finished (drip: one byte every
second, for as long as the client stays) or garbage (garbage: a description that is no device,
with an oversized header). Usage: fake_gateway.py LAN_ADDRESS MODE"""
import socket
import struct
import sys
import threading
import time

lan, mode = sys.argv[1], sys.argv[2]

http = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
http.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
http.bind((lan, 0))
http.listen(8)
http_port = http.getsockname()[1]


def serve(conn):
    try:
        conn.recv(65536)
        if mode == "drip":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
            while True:
                conn.sendall(b"<")
                time.sleep(1)
        else:
            body = b"<root><device><deviceType>" + b"\xff" * 3000 + b"</deviceType>" \
                   b"<controlURL>" + b"A" * 5000 + b"</controlURL></device></root>"
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Long: " + b"x" * 20000 + b"\r\nContent-Length: "
                         + str(len(body)).encode() + b"\r\n\r\n" + body)
    except OSError:
        pass
    finally:
        conn.close()


def accept_loop():
    while True:
        conn, _ = http.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


threading.Thread(target=accept_loop, daemon=True).start()

ssdp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
ssdp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ssdp.bind(("", 1900))
ssdp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton(lan)))
print("ready", flush=True)
while True:
    data, peer = ssdp.recvfrom(4096)
    if not data.startswith(b"M-SEARCH"):
        continue
    st = b"urn:schemas-upnp-org:device:InternetGatewayDevice:1"
    for line in data.split(b"\r\n"):
        if line.lower().startswith(b"st:"):
            st = line[3:].strip()
    answer = (b"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: " + st +
              b"\r\nUSN: uuid:fake::" + st + b"\r\nLOCATION: http://" + lan.encode() + b":" +
              str(http_port).encode() + b"/rootDesc.xml\r\nSERVER: fake\r\n\r\n")
    ssdp.sendto(answer, peer)
