#!/usr/bin/env python3
"""Korvex VNA bridge.

Korvex starts this script when no VISA library can be loaded by the program itself. It reads one
JSON request per line on standard input and answers each with one JSON object line on standard
output; diagnostics go to standard error only. The instrument is reached through pyvisa (its
pure-Python backend when no VISA library is installed) and driven with the same SCPI command
chains as the program's own VISA path.

Requests:
  {"cmd":"connect","gpib":17}                      -> {"ok":true,"idn":"..."}
  {"cmd":"save_snp_file","path":...,"num_ports":2,"ports":[1,2]} -> {"ok":true}
  {"cmd":"get_image","path":...}                   -> {"ok":true}
  {"cmd":"disconnect"}                             -> {"ok":true}
Failures answer {"ok":false,"error":"..."}.
"""

import io
import json
import os
import sys
import tempfile
import time

# Test seam only: the program's tests point the bridge at a simulated analyser on a loopback port.
TEST_PORT_VARIABLE = "KORVEX_VNA_BRIDGE_TEST_PORT"

MAX_BLOCK_BYTES = 256 * 1024 * 1024
IO_TIMEOUT_MS = 10000
PNA_MARKS = ("N522", "N524", "N525", "N523", "N526", "N527", "E836", "PNA", "N5241", "N5242",
             "N5244", "N5245", "N5247", "N5264", "N5267")


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


class BridgeError(Exception):
    pass


def write_local_file(path, data, create_folder):
    """Writes beside the target and renames over it, so a failed save leaves no partial file."""
    folder = os.path.dirname(os.path.abspath(path))
    if create_folder:
        os.makedirs(folder, exist_ok=True)
    handle, temporary = tempfile.mkstemp(prefix=os.path.basename(path) + ".", suffix=".part", dir=folder)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def try_write(path, data, create_folder):
    try:
        write_local_file(path, data, create_folder)
        return None
    except OSError as error:
        return str(error)


class Instrument:
    """The SCPI primitives of the command chains over one pyvisa resource."""

    def __init__(self, resource):
        import pyvisa

        self.errors = pyvisa.errors
        self.inst = resource

    def write(self, command):
        try:
            self.inst.write(command)
            return True
        except self.errors.VisaIOError:
            return False

    def query(self, command):
        if not self.write(command):
            return None
        try:
            return self.inst.read()
        except self.errors.VisaIOError:
            return None

    def system_error(self):
        reply = self.query("SYST:ERR?")
        if reply is None:
            return "SYST:ERR? timeout"
        text = reply.strip()
        if text.startswith("+0,") or text.startswith("0,") or text in ("+0", "0"):
            return None
        return text

    def _rest_of_message(self):
        try:
            return self.inst.read_raw()
        except self.errors.VisaIOError:
            return b""

    def _skip_terminator(self):
        previous = self.inst.timeout
        self.inst.timeout = 500
        try:
            self.inst.read_bytes(1)
        except self.errors.VisaIOError:
            pass
        finally:
            self.inst.timeout = previous

    def read_block(self):
        """One reply as an IEEE 488.2 block: (data, fault). Data are None when nothing came."""
        try:
            first = self.inst.read_bytes(1)
        except self.errors.VisaIOError:
            return None, None
        if first == b"\n":
            return b"", None
        if first != b"#":
            return (first + self._rest_of_message()).rstrip(b"\n"), None
        try:
            size_byte = self.inst.read_bytes(1)
        except self.errors.VisaIOError:
            return first, None
        digits_count = size_byte[0] - 48
        if digits_count < 1 or digits_count > 9:
            return (first + size_byte + self._rest_of_message()).rstrip(b"\n"), None
        try:
            digits = self.inst.read_bytes(digits_count)
        except self.errors.VisaIOError:
            return None, "block header cut short"
        if not digits.isdigit():
            return self._rest_of_message().rstrip(b"\n"), None
        length = int(digits)
        if length > MAX_BLOCK_BYTES:
            self._clear()
            return None, "block of more than %d bytes refused" % MAX_BLOCK_BYTES
        try:
            data = self.inst.read_bytes(length) if length else b""
        except self.errors.VisaIOError:
            self._clear()
            return None, "block shorter than its header declares"
        self._skip_terminator()
        return data, None

    def _clear(self):
        try:
            self.inst.clear()
        except Exception:  # not every backend can clear; the next command starts afresh anyway
            pass

    def read_binary(self, command):
        """The query's block data of at least 10 bytes: (data or None, fault or None)."""
        self.write(command)
        data, fault = self.read_block()
        if data is None or len(data) < 10:
            return None, fault
        return data, None

    def wait(self, seconds):
        time.sleep(seconds)


def block_mark(fault):
    return "(BLOCK_ERR:%s)" % fault


def save_snp_ena(io_, num_ports, ports, path):
    kind = "S%dP" % num_ports
    port_list = ",".join(str(p) for p in ports)
    ext = ".s%dp" % num_ports
    stored = None
    for folder in ("D:", "C:\\TEMP", "E:", "C:"):
        target = folder + "\\korvex_snp" + ext
        io_.write(":MMEM:STOR:SNP:FORM RI")
        io_.write(":MMEM:STOR:SNP:TYPE:%s %s" % (kind, port_list))
        io_.query(":MMEM:STOR:SNP:TYPE:%s?" % kind)
        if io_.write(':MMEM:STOR:SNP "%s"' % target):
            io_.query("*OPC?")
            io_.wait(1.0)
            stored = target
            break
    if stored is None:
        return {"ok": False, "error": "SNP store failed"}
    io_.write(':MMEM:TRAN? "%s"' % stored)
    data, fault = io_.read_block()
    io_.write(':MMEM:DEL "%s"' % stored)
    if fault:
        return {"ok": False, "error": "SNP data transfer failed: " + fault}
    if not data:
        return {"ok": False, "error": "SNP data transfer failed"}
    error = try_write(path, data, False)
    if error:
        return {"ok": False, "error": "File write error: " + error}
    return {"ok": True}


def save_snp_pna(io_, num_ports, ports, path):
    port_list = ",".join(str(p) for p in ports)
    ext = ".s%dp" % num_ports
    tags = ['CALC:DATA:SNP:PORT?("%s")' % port_list]
    data, fault = io_.read_binary(':CALC:DATA:SNP:PORT? "%s"' % port_list)
    if fault:
        tags[-1] += block_mark(fault)
    if data is not None and len(data) > 10:
        skip = 0
        if len(data) >= 2 and data[0:1] == b"#" and data[1] - 48 >= 1 and len(data) > data[1] - 48 + 2:
            skip = data[1] - 48 + 2
        text = data[skip:].decode("latin-1")
        if text.strip() and try_write(path, text.encode("utf-8"), False) is None:
            return {"ok": True}
        if try_write(path, data, False) is None:
            return {"ok": True}
    for tag, target, transfer in (
            ("MMEM:STOR:SNP+TRAN?(D:)", "D:\\korvex_snp" + ext, ":MMEM:TRAN?"),
            ("MMEM:STOR:SNP+TRAN?(E:)", "E:\\korvex_snp" + ext, ":MMEM:TRAN?"),
            ("MMEM:STOR:SNP+TRAN?(C:\\TEMP)", "C:\\TEMP\\korvex_snp" + ext, ":MMEM:TRAN?"),
            ("MMEM:STOR:SNP+DATA?(D:)", "D:\\korvex_snp2" + ext, ":MMEM:DATA?")):
        tags.append(tag)
        if not io_.write(':MMEM:STOR:SNP "%s"' % target):
            continue
        io_.query("*OPC?")
        io_.wait(3.0)
        data, fault = io_.read_binary('%s "%s"' % (transfer, target))
        io_.write(':MMEM:DEL "%s"' % target)
        if fault:
            tags[-1] += block_mark(fault)
        if data is not None and try_write(path, data, False) is None:
            return {"ok": True}
    tags.append("CALC:DATA:SNP:PORT?(unquoted)")
    data, fault = io_.read_binary(":CALC:DATA:SNP:PORT? " + port_list)
    if fault:
        tags[-1] += block_mark(fault)
    if data is not None and len(data) > 10 and try_write(path, data, False) is None:
        return {"ok": True}
    return {"ok": False, "error": "PNA SNP: all 6 options failed \u2192 " + " | ".join(tags)}


def get_image_ena(io_, path):
    last_error = ""
    image = None
    for target in ("D:\\korvex_cap.png", "C:\\TEMP\\korvex_cap.png", "E:\\korvex_cap.png",
                   "D:\\korvex_cap.bmp", "C:\\TEMP\\korvex_cap.bmp", "E:\\korvex_cap.bmp", "C:\\korvex_cap.bmp"):
        if not io_.write(":MMEM:STOR:IMAG '%s'" % target):
            last_error = "STOR:IMAG failed for " + target
            continue
        io_.wait(2.0)
        io_.write(":MMEM:TRAN? '%s'" % target)
        data, fault = io_.read_block()
        if fault:
            last_error = "Bad block from %s: %s" % (target, fault)
            continue
        if not data:
            last_error = "Read failed (no data)"
            continue
        if len(data) > 100:
            image = data
            break
        last_error = "Empty image from " + target
    if image is None:
        return {"ok": False, "error": "Image transfer failed: " + last_error}
    error = try_write(path, image, True)
    if error:
        return {"ok": False, "error": "File write error: " + error}
    return {"ok": True}


def get_image_pna(io_, path):
    tags = []
    state = {"data": None}

    def store_ok(command):
        io_.write(command)
        error = io_.system_error()
        if error is None:
            return True
        tags[-1] += "(STOR_ERR:%s)" % error
        return False

    def read_into(command, empty_mark):
        data, fault = io_.read_binary(command)
        state["data"] = data
        if fault:
            tags[-1] += block_mark(fault)
        elif data is None:
            tags[-1] += empty_mark

    io_.write(":DISP:UPD")
    io_.wait(0.5)
    for number, fmt in (("1", "BMP"), ("2", "PNG")):
        tags.append("opt%s:HCOP:SDUM:DATA?(%s)" % (number, fmt))
        io_.write(":HCOP:SDUM:DATA:FORM " + fmt)
        io_.wait(0.3)
        read_into(":HCOP:SDUM:DATA?", "")
        if state["data"] is not None:
            break
    for tag, target in (("opt3:STOR_IMAG_D_BMP", "D:\\korvex_pna.bmp"), ("opt4:STOR_IMAG_D_PNG", "D:\\korvex_pna.png"),
                        ("opt5:STOR_IMAG_E_BMP", "E:\\korvex_pna.bmp"), ("opt6:STOR_IMAG_C_BMP", "C:\\korvex_pna.bmp")):
        if state["data"] is not None:
            break
        tags.append(tag + "+TRAN?")
        if not store_ok(':MMEM:STOR:IMAG "%s"' % target):
            continue
        io_.wait(4.0)
        read_into(':MMEM:TRAN? "%s"' % target, "(TRAN_EMPTY)")
    if state["data"] is None:
        tags.append("opt7:STOR_IMAG+DATA?")
        if store_ok(':MMEM:STOR:IMAG "D:\\korvex_pna2.bmp"'):
            io_.wait(4.0)
            read_into(':MMEM:DATA? "D:\\korvex_pna2.bmp"', "(DATA_EMPTY)")
    for number, drive in (("8", "D"), ("9", "E")):
        if state["data"] is not None:
            break
        tags.append("opt%s:HCOP_FILE+IMME+TRAN_%s" % (number, drive))
        target = "%s:\\korvex_hcop.bmp" % drive
        io_.write(':HCOP:FILE "%s"' % target)
        if store_ok(":HCOP:IMME"):
            io_.wait(4.0)
            read_into(':MMEM:TRAN? "%s"' % target, "(TRAN_EMPTY)")
    if state["data"] is None:
        tags.append("opt10:HCOP_SDUM_BMP_5s")
        io_.write(":HCOP:SDUM:DATA:FORM BMP")
        io_.wait(0.5)
        io_.write(":HCOP:SDUM:DATA?")
        io_.wait(5.0)
        read_into(":HCOP:SDUM:DATA?", "(EMPTY)")
    if state["data"] is None:
        return {"ok": False, "error": "PNA image failed: " + " | ".join(tags)}
    error = try_write(path, state["data"], True)
    if error:
        return {"ok": False, "error": "write: " + error}
    return {"ok": True}


def is_pna(idn):
    upper = idn.upper()
    return any(mark in upper for mark in PNA_MARKS)


class Bridge:
    def __init__(self):
        self.manager = None
        self.resource = None
        self.instrument = None
        self.idn = ""

    def close(self):
        for closable in (self.resource, self.manager):
            if closable is not None:
                try:
                    closable.close()
                except Exception as error:  # closing must never stop the bridge
                    log("close failed: %s" % error)
        self.manager = None
        self.resource = None
        self.instrument = None

    def _resource_name(self, gpib):
        port = os.environ.get(TEST_PORT_VARIABLE)
        if not port:
            return "GPIB0::%d::INSTR" % gpib, False
        if not port.isdigit() or not 0 < int(port) < 65536:
            raise BridgeError("bad %s value" % TEST_PORT_VARIABLE)
        return "TCPIP0::127.0.0.1::%d::SOCKET" % int(port), True

    def connect(self, request):
        gpib = request.get("gpib", 17)
        if not isinstance(gpib, int) or isinstance(gpib, bool):
            raise BridgeError("gpib must be an integer")
        try:
            import pyvisa
        except ImportError as error:
            raise BridgeError("pyvisa is not installed for %s: %s" % (sys.executable, error))
        self.close()
        name, loopback = self._resource_name(gpib)
        if loopback:
            self.manager = pyvisa.ResourceManager("@py")
        else:
            try:
                self.manager = pyvisa.ResourceManager()
            except Exception:  # no VISA library here either: the pure-Python backend
                self.manager = pyvisa.ResourceManager("@py")
        try:
            self.resource = self.manager.open_resource(name)
            self.resource.timeout = IO_TIMEOUT_MS
            self.resource.write_termination = "\n"
            if loopback:
                self.resource.read_termination = "\n"
            self.instrument = Instrument(self.resource)
            idn = self.instrument.query("*IDN?")
        except Exception as error:
            self.close()
            return {"ok": False, "error": "Cannot open %s: %s" % (name, error)}
        if idn is None:
            self.close()
            return {"ok": False, "error": "*IDN? failed \u2014 please check the device connection"}
        self.idn = idn.strip()
        return {"ok": True, "idn": self.idn}

    def _require(self):
        if self.instrument is None:
            raise BridgeError("VNA not connected")
        return self.instrument

    def save_snp_file(self, request):
        path = request.get("path")
        num_ports = request.get("num_ports")
        ports = request.get("ports")
        if not isinstance(path, str) or not path:
            raise BridgeError("path must be a file path")
        if not isinstance(num_ports, int) or isinstance(num_ports, bool) or not 1 <= num_ports <= 99:
            raise BridgeError("num_ports must be a port count")
        if not isinstance(ports, list) or not all(isinstance(p, int) and not isinstance(p, bool) for p in ports):
            raise BridgeError("ports must be a list of integers")
        instrument = self._require()
        chain = save_snp_pna if is_pna(self.idn) else save_snp_ena
        return chain(instrument, num_ports, ports, path)

    def get_image(self, request):
        path = request.get("path")
        if not isinstance(path, str) or not path:
            raise BridgeError("path must be a file path")
        instrument = self._require()
        chain = get_image_pna if is_pna(self.idn) else get_image_ena
        return chain(instrument, path)

    def disconnect(self, _request):
        self.close()
        return {"ok": True}


def answer(reply):
    sys.stdout.write(json.dumps(reply) + "\n")
    sys.stdout.flush()


def main():
    bridge = Bridge()
    handlers = {
        "connect": bridge.connect,
        "save_snp_file": bridge.save_snp_file,
        "get_image": bridge.get_image,
        "disconnect": bridge.disconnect,
    }
    requests = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", errors="replace")
    for line in requests:
        line = line.strip()
        if not line:
            continue
        try:
            request = json.loads(line)
        except ValueError:
            answer({"ok": False, "error": "request is not JSON"})
            continue
        if not isinstance(request, dict) or request.get("cmd") not in handlers:
            answer({"ok": False, "error": "Unknown command: %s" % (request.get("cmd") if isinstance(request, dict) else request)})
            continue
        try:
            answer(handlers[request["cmd"]](request))
        except BridgeError as error:
            answer({"ok": False, "error": str(error)})
        except Exception as error:  # one failed request must not end the bridge
            answer({"ok": False, "error": "%s: %s" % (type(error).__name__, error)})
    # Standard input closed: the program has gone.
    bridge.close()


if __name__ == "__main__":
    main()
