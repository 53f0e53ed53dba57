#!/usr/bin/env python3
"""Fake UPnP gateways for the router tests, run in the router namespace. Each answers every
discovery on the LAN side with a LOCATION of its mode's choosing, serves HTTP on two ports of its
own (the description's, and another one) and logs every request it gets, one line each:

  drip       a description that never ends (one byte every second, for as long as the client stays)
  garbage    a description that is no device, with an oversized header
  igd        a working gateway: a description, and SOAP answers to every call (GetStatusInfo,
             GetExternalIPAddress 100.128.0.99, AddPortMapping, DeletePortMapping, ...)

Usage: fake_gateway.py LAN_ADDRESS MODE [LOCATION_HOST [CONTROL_URL [DELAY]]]
LOCATION_HOST is the host the discovery answers name ({port}: the description's port); CONTROL_URL
the connection's control URL in the description ({port}, {other}: the two ports); DELAY the
seconds each HTTP answer waits (a slow router)."""
import socket
import struct
import sys
import threading
import time

lan, mode = sys.argv[1], sys.argv[2]
location_host = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else lan + ":{port}"
control_url = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else "/ctl/IPConn"
delay = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0


def listener():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("0.0.0.0", 0))
    s.listen(16)
    return s


http, other = listener(), listener()
http_port, other_port = http.getsockname()[1], other.getsockname()[1]
log_lock = threading.Lock()


def log(text):
    with log_lock:
        print(text, flush=True)


def description():
    control = control_url.format(port=http_port, other=other_port)
    return ("<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
            "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
            "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
            "<friendlyName>fake</friendlyName><deviceList><device>"
            "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
            "<serviceList><service>"
            "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
            "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
            "<controlURL>" + control + "</controlURL><eventSubURL>/evt</eventSubURL>"
            "<SCPDURL>/scpd.xml</SCPDURL></service></serviceList><deviceList><device>"
            "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
            "<serviceList><service>"
            "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
            "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
            "<controlURL>" + control + "</controlURL><eventSubURL>/evt</eventSubURL>"
            "<SCPDURL>/scpd.xml</SCPDURL></service></serviceList>"
            "</device></deviceList></device></deviceList></device></root>").encode()


ANSWERS = {
    "GetStatusInfo": "<NewConnectionStatus>Connected</NewConnectionStatus>"
                     "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError>"
                     "<NewUptime>1000</NewUptime>",
    "GetExternalIPAddress": "<NewExternalIPAddress>100.128.0.99</NewExternalIPAddress>",
}


def soap(action):
    body = ("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
            "<u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
            + ANSWERS.get(action, "") + "</u:" + action + "Response></s:Body></s:Envelope>")
    return body.encode()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        body += chunk
    return head + b"\r\n\r\n" + body


def serve(conn, port):
    try:
        request = read_request(conn)
        first = request.split(b"\r\n", 1)[0].decode(errors="replace")
        action = ""
        for line in request.split(b"\r\n"):
            if line.lower().startswith(b"soapaction:"):
                action = line.split(b"#", 1)[-1].strip(b"\" ").decode(errors="replace")
        log("port %d: %s %s" % (port, first, action))
        if mode == "drip":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
            while True:
                conn.sendall(b"<")
                time.sleep(1)
        elif mode == "garbage":
            body = b"<root><device><deviceType>" + b"\xff" * 3000 + b"</deviceType>" \
                   b"<controlURL>" + b"A" * 5000 + b"</controlURL></device></root>"
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Long: " + b"x" * 20000 + b"\r\nContent-Length: "
                         + str(len(body)).encode() + b"\r\n\r\n" + body)
        else:
            time.sleep(delay)
            body = soap(action) if first.startswith("POST") else description()
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"
                         b"Connection: close\r\nContent-Length: " + str(len(body)).encode() +
                         b"\r\n\r\n" + body)
            if action:
                log("answered " + action)
    except OSError:
        pass
    finally:
        conn.close()


def accept_loop(server):
    port = server.getsockname()[1]
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, port), daemon=True).start()


for server in (http, other):
    threading.Thread(target=accept_loop, args=(server,), daemon=True).start()

ssdp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
ssdp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ssdp.bind(("", 1900))
ssdp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton(lan)))
location = "http://" + location_host.format(port=http_port) + "/rootDesc.xml"
print("ready %d %d %s" % (http_port, other_port, location), flush=True)
while True:
    data, peer = ssdp.recvfrom(4096)
    if not data.startswith(b"M-SEARCH"):
        continue
    st = b"urn:schemas-upnp-org:device:InternetGatewayDevice:1"
    for line in data.split(b"\r\n"):
        if line.lower().startswith(b"st:"):
            st = line[3:].strip()
    answer = (b"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: " + st +
              b"\r\nUSN: uuid:fake::" + st + b"\r\nLOCATION: " + location.encode() +
              b"\r\nSERVER: fake\r\n\r\n")
    ssdp.sendto(answer, peer)
