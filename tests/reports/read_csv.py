"""Reads an exported CSV file as a spreadsheet user's Python would and prints it as JSON.

Usage: read_csv.py FILE  -> {"rows": [[cell, ...], ...]}
"""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as handle:
    rows = list(csv.reader(handle, delimiter=";"))
json.dump({"rows": rows}, sys.stdout, ensure_ascii=False)
