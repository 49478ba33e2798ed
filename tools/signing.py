"""Authenticode signing for the packer, with Debian's osslsigncode: SHA-256,
a certificate and key (or one PKCS#12 file), an optional passphrase read
from the environment and handed over on a pipe, and an optional RFC 3161
time stamp. The passphrase never reaches a command line, a file or a log.
"""
import os
import shutil
import struct
import subprocess

from peimage import Image

# Files whose Windows loader image a signature covers.
PROGRAM_SUFFIXES = (".exe", ".dll", ".ocx", ".sys", ".cpl", ".scr")


class SigningError(Exception):
    pass


def signature_size(path):
    """The size of a PE file's certificate table: 0 for an unsigned program,
    None for a file that is no PE image. The headers lie in the first page."""
    with open(path, "rb") as f:
        head = f.read(4096)
    try:
        return Image(head).security_size
    except (ValueError, struct.error):
        return None


class Signer:
    def __init__(self, cert=None, key=None, pkcs12=None, pass_env=None, timestamp_url=None):
        if pkcs12 and (cert or key):
            raise SigningError("--sign-pkcs12 takes the place of --sign-cert and --sign-key")
        if not pkcs12 and bool(cert) != bool(key):
            raise SigningError("--sign-cert and --sign-key go together")
        if not (pkcs12 or cert):
            raise SigningError("signing needs --sign-cert and --sign-key, or --sign-pkcs12")
        for path in (cert, key, pkcs12):
            if path and not os.path.isfile(path):
                raise SigningError("%s does not exist" % path)
        self.passphrase = None
        if pass_env:
            if pass_env not in os.environ:
                raise SigningError("the environment has no %s for the passphrase" % pass_env)
            self.passphrase = os.environ[pass_env]
        self.tool = shutil.which("osslsigncode")
        if not self.tool:
            raise SigningError("osslsigncode is missing (tools/setup installs it)")
        self.credentials = ["-pkcs12", os.path.abspath(pkcs12)] if pkcs12 else [
            "-certs", os.path.abspath(cert), "-key", os.path.abspath(key)]
        self.timestamp = ["-ts", timestamp_url] if timestamp_url else []

    def sign(self, source, target):
        """Writes a signed copy of source to target."""
        if os.path.exists(target):
            os.remove(target)  # osslsigncode does not overwrite
        command = [self.tool, "sign", "-h", "sha256"] + self.credentials + self.timestamp
        if self.passphrase is not None:
            # Read from the pipe, where no other user's `ps` can see it.
            command += ["-readpass", "/dev/stdin"]
        command += ["-in", source, "-out", target]
        result = subprocess.run(command, input=(self.passphrase or "").encode(), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        if result.returncode != 0 or not os.path.exists(target):
            output = result.stdout.decode(errors="replace")
            if self.passphrase:
                output = output.replace(self.passphrase, "***")
            raise SigningError("osslsigncode could not sign %s:\n%s" % (os.path.basename(source), output))

    def sign_in_place(self, path):
        signed = path + ".signed"
        self.sign(path, signed)
        os.replace(signed, path)

    def sign_unsigned_programs(self, folder):
        """Signs every program in folder that carries no signature yet;
        a program that arrives signed keeps its maker's signature."""
        for base, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(base, name)
                if name.lower().endswith(PROGRAM_SUFFIXES) and signature_size(path) == 0:
                    self.sign_in_place(path)


def staged_copy(folder, work):
    """A copy of folder to change: files are hard links where the file
    system allows (signing writes new files, so the originals stay as they
    are)."""
    target = os.path.join(work, "payload")

    def link_or_copy(src, dst):
        try:
            os.link(src, dst)
        except OSError:
            shutil.copy2(src, dst)

    shutil.copytree(folder, target, copy_function=link_or_copy, symlinks=False)
    return target
