#!/usr/bin/env python3
"""Holds the 32-bit installer's tables against the 64-bit one's, read with
msiinfo: the same tables, rows and values, but for what a 32-bit package
must have otherwise (the Program Files folder, no 64-bit components, the
Intel platform, a name, an upgrade code and component codes of its own) and
what its own exe makes different (size, hash).

    msi-tables.py X64.msi X86.msi
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}")
COMPONENT_64BIT = 256  # msidbComponentAttributes64bit
# The programs, by their File ids: built for each processor, so their sizes
# and hashes are their own.
EXES = ("lcdwall.exe", "lcdwall_gateway.exe")


# msiinfo export writes a table's binary streams into a folder named after
# the table, in the folder it runs in: a temporary one.
WORK = tempfile.mkdtemp()


def msiinfo(*args, text=True):
    return subprocess.run(["msiinfo", *args], check=True, capture_output=True, text=text, cwd=WORK).stdout


def table(msi, name):
    """The rows of a table, each a tuple of strings, after the three header lines."""
    lines = msiinfo("export", msi, name).replace("\r", "").split("\n")
    return [tuple(line.split("\t")) for line in lines[3:] if line]


def summary(msi):
    return dict(line.split(": ", 1) for line in msiinfo("suminfo", msi).splitlines() if ": " in line)


def main(x64, x86):
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    expect(summary(x64).get("Template") == "x64;1033", f"x64 platform: {summary(x64).get('Template')}")
    expect(summary(x86).get("Template") == "Intel;1033", f"x86 platform: {summary(x86).get('Template')}")
    tables = sorted(msiinfo("tables", x64).split())
    expect(tables == sorted(msiinfo("tables", x86).split()), "the two hold different tables")

    # What both must carry: the shortcut's icon, the one Programs and
    # Features shows, and the publisher it names.
    x64_properties = dict(table(x64, "Property"))
    expect(x64_properties.get("ARPPRODUCTICON") == "lcdwall.ico", "no icon in Programs and Features")
    expect(x64_properties.get("Manufacturer") == "LCD Wall Control", "no publisher")
    expect([row[8] for row in table(x64, "Shortcut")] == ["lcdwall.ico"], "the shortcut has no icon")

    x64_codes = set(GUID.findall("".join(msiinfo("export", x64, t) for t in tables if t != "_SummaryInformation")))
    for name in tables:
        if name in ("_SummaryInformation", "_ForceCodepage"):
            continue
        a, b = table(x64, name), table(x86, name)
        if name == "Component":
            for row in a:
                expect(int(row[3]) & COMPONENT_64BIT, f"x64 component {row[0]} is not 64-bit")
            a = [row[:3] + (str(int(row[3]) & ~COMPONENT_64BIT),) + row[4:] for row in a]
            b_codes = {row[1] for row in b}
            expect(not b_codes & x64_codes, "x86 components share codes with x64")
        if name == "Property":
            a_props, b_props = dict(a), dict(b)
            expect(b_props.get("UpgradeCode") not in (None, a_props.get("UpgradeCode")),
                   "the x86 installer has no upgrade code of its own")
            expect(a_props.get("ProductVersion") == b_props.get("ProductVersion"), "the versions differ")
        normal_a = normalise(a, "x64")
        normal_b = normalise(b, "x86")
        if name == "File":  # each exe's own size
            normal_a = [row[:3] + ("",) + row[4:] if row[0] in EXES else row for row in normal_a]
            normal_b = [row[:3] + ("",) + row[4:] if row[0] in EXES else row for row in normal_b]
        if name == "MsiFileHash":
            normal_a = [row for row in normal_a if row[0] not in EXES]
            normal_b = [row for row in normal_b if row[0] not in EXES]
        expect(sorted(normal_a) == sorted(normal_b),
               f"table {name}:\n  x64 {sorted(normal_a)}\n  x86 {sorted(normal_b)}")
    expect(msiinfo("extract", x64, "Icon.lcdwall.ico", text=False) ==
           msiinfo("extract", x86, "Icon.lcdwall.ico", text=False), "the icons differ")
    for problem in problems:
        print("msi-tables:", problem)
    return 1 if problems else 0


def normalise(rows, arch):
    """What may differ between the builds, made the same."""
    out = []
    for row in rows:
        cells = []
        for cell in row:
            cell = GUID.sub("{GUID}", cell)
            cell = re.sub(r"^reg[0-9A-F]{32}$", "reg*", cell)  # made from the registry row's values
            cell = cell.replace("ProgramFiles64Folder", "ProgramFilesFolder")
            cell = cell.replace("LCD Wall Control (32-bit)", "LCD Wall Control")
            cell = cell.replace("LCD Wall Control\\" + arch, "LCD Wall Control\\ARCH")
            cells.append(cell)
        out.append(tuple(cells))
    return out


if __name__ == "__main__":
    try:
        sys.exit(main(*(os.path.abspath(path) for path in sys.argv[1:3])))
    finally:
        shutil.rmtree(WORK)
