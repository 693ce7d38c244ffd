#!/usr/bin/env python3
"""Independent reader and writer of the program's stored formats.

Written from the format descriptions only: big-endian length-prefixed byte
arrays, AES-256-CBC with PKCS7 through the openssl command line, zlib through
python's zlib module. Tests use it to check what the program writes and to make
fixtures that the program must read.
"""
import hashlib
import json
import struct
import subprocess
import sys
import zlib


def read_record(data, pos):
    """One byte-array record: (bytes or None at the end, new position)."""
    if pos + 4 > len(data):
        return None, pos
    (length,) = struct.unpack(">I", data[pos:pos + 4])
    if length == 0xFFFFFFFF or length == 0 or pos + 4 + length > len(data):
        return None, pos
    return data[pos + 4:pos + 4 + length], pos + 4 + length


def record(body):
    return struct.pack(">I", len(body)) + body


def openssl(args, data):
    result = subprocess.run(["openssl", "enc"] + args, input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise SystemExit("openssl failed: " + result.stderr.decode(errors="replace"))
    return result.stdout


def aes_decrypt(key, iv, data):
    return openssl(["-d", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()], data)


def aes_encrypt(key, iv, data):
    return openssl(["-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()], data)


def key_static(passphrase):
    return hashlib.sha256(passphrase.encode("latin-1")).digest()


def key_user(user, passphrase):
    h1 = hashlib.sha256(user.lower().encode("utf-8")).digest()
    h2 = hashlib.sha256(passphrase.encode("latin-1")).digest()
    return hashlib.sha256(bytes(b for pair in zip(h1, h2) for b in pair)).digest()


def stored_decrypt(key, data):
    iv, pos = read_record(data, 0)
    cipher, _ = read_record(data, pos)
    return aes_decrypt(key, iv, cipher)


def stored_encrypt(key, iv, plain):
    return record(iv) + record(aes_encrypt(key, iv, plain))


def q_uncompress(data):
    (length,) = struct.unpack(">I", data[:4])
    plain = zlib.decompress(data[4:])
    if len(plain) != length:
        raise SystemExit("length prefix %d does not match %d restored bytes" % (length, len(plain)))
    return plain


def q_compress(data, level):
    return struct.pack(">I", len(data)) + zlib.compress(data, level)


def blob_decode(key, decompress, source, target):
    data = open(source, "rb").read()
    out = open(target, "wb")
    report = {"records": 0, "recordLengths": [], "plainLengths": []}
    bodies = hashlib.md5()
    restored = hashlib.md5()
    if data:
        iv, pos = read_record(data, 0)
        report["iv"] = iv.hex()
        while True:
            body, pos = read_record(data, pos)
            if body is None:
                break
            bodies.update(body)
            plain = aes_decrypt(key, iv, body)
            if decompress:
                plain = q_uncompress(plain)
            restored.update(plain)
            out.write(plain)
            report["records"] += 1
            report["recordLengths"].append(len(body))
            report["plainLengths"].append(len(plain))
        report["consumed"] = pos
    else:
        report["consumed"] = 0
    out.close()
    report["size"] = len(data)
    report["recordsMd5"] = bodies.hexdigest()
    report["outputMd5"] = restored.hexdigest()
    print(json.dumps(report))


def blob_encode(key, iv, compress, chunk, source, target):
    data = open(source, "rb").read()
    out = open(target, "wb")
    if data:
        out.write(record(iv))
        for pos in range(0, len(data), chunk):
            piece = data[pos:pos + chunk]
            if compress:
                piece = q_compress(piece, 1)
            out.write(record(aes_encrypt(key, iv, piece)))
    out.close()


def main(argv):
    command = argv[1]
    stdin = sys.stdin.buffer
    stdout = sys.stdout.buffer
    if command == "key-static":
        print(key_static(argv[2]).hex())
    elif command == "key-user":
        print(key_user(argv[2], argv[3]).hex())
    elif command == "stored-decrypt":
        stdout.write(stored_decrypt(bytes.fromhex(argv[2]), stdin.read()))
    elif command == "stored-encrypt":
        stdout.write(stored_encrypt(bytes.fromhex(argv[2]), bytes.fromhex(argv[3]), stdin.read()))
    elif command == "frame":
        stdout.write(record(stdin.read()))
    elif command == "blob-decode":
        blob_decode(bytes.fromhex(argv[2]), argv[3] == "1", argv[4], argv[5])
    elif command == "blob-encode":
        blob_encode(bytes.fromhex(argv[2]), bytes.fromhex(argv[3]), argv[4] == "1", int(argv[5]), argv[6], argv[7])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
