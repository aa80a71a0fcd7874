#!/usr/bin/env python3
"""Reads an .xlsx file with the standard library alone and prints, as JSON,
each sheet's name, cells (value, fill colour, number format), column widths
and AutoFilter range."""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}
BUILTIN = {0: "General", 14: "m/d/yyyy", 49: "@"}


def main(path):
    z = zipfile.ZipFile(path)
    strings = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
            strings.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    styles = ET.fromstring(z.read("xl/styles.xml"))
    numfmts = dict(BUILTIN)
    for nf in styles.findall("m:numFmts/m:numFmt", NS):
        numfmts[int(nf.get("numFmtId"))] = nf.get("formatCode")
    fills = []
    for fill in styles.findall("m:fills/m:fill", NS):
        fg = fill.find("m:patternFill/m:fgColor", NS)
        fills.append(fg.get("rgb") if fg is not None else None)
    xfs = [(int(x.get("numFmtId", 0)), int(x.get("fillId", 0)))
           for x in styles.findall("m:cellXfs/m:xf", NS)]

    def style(s):
        num, fill = xfs[int(s)] if s is not None else (0, 0)
        return numfmts.get(num, str(num)), fills[fill] if fill < len(fills) else None

    rels = {r.get("Id"): r.get("Target")
            for r in ET.fromstring(z.read("xl/_rels/workbook.xml.rels")).findall("p:Relationship", NS)}
    out = []
    for sh in ET.fromstring(z.read("xl/workbook.xml")).findall("m:sheets/m:sheet", NS):
        target = rels[sh.get("{%s}id" % NS["r"])]
        root = ET.fromstring(z.read("xl/" + target.lstrip("/").replace("xl/", "", 1)))
        cells = {}
        for c in root.iter("{%s}c" % NS["m"]):
            v = c.find("m:v", NS)
            t = c.get("t")
            val = None
            if v is not None:
                val = strings[int(v.text)] if t == "s" else (v.text == "1" if t == "b" else float(v.text))
            fmt, fill = style(c.get("s"))
            cells[c.get("r")] = {"v": val, "fmt": fmt, "fill": fill}
        cols = {}
        for col in root.findall("m:cols/m:col", NS):
            fmt, _ = style(col.get("style"))
            cols[col.get("min")] = {"width": float(col.get("width")), "fmt": fmt}
        af = root.find("m:autoFilter", NS)
        out.append({"name": sh.get("name"), "cells": cells, "cols": cols,
                    "autofilter": af.get("ref") if af is not None else None})
    print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1])
