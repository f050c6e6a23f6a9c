#!/usr/bin/env python3
"""Validates each line of ziva --json output against the documented schema.

Usage: validate_records.py SCHEMA RECORDS
Prints every line that does not validate, with why; exits 1 then, or when
RECORDS holds no line at all.
"""
import json
import sys

import jsonschema


def main():
    schema_path, records_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    bad = 0
    count = 0
    with open(records_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            count += 1
            try:
                record = json.loads(line)
            except ValueError as e:
                print(f"{records_path}:{number}: not JSON: {e}")
                bad += 1
                continue
            errors = sorted(validator.iter_errors(record), key=lambda e: list(e.path))
            if errors:
                bad += 1
                # oneOf hides the cause: ask the record's own branch.
                kind = record.get("record") if isinstance(record, dict) else None
                branch = schema["$defs"].get(kind) if isinstance(kind, str) else None
                why = errors[0].message
                if branch is not None:
                    sub = dict(branch)
                    sub["$defs"] = schema["$defs"]
                    inner = list(jsonschema.Draft202012Validator(sub).iter_errors(record))
                    if inner:
                        why = "; ".join(f"{'/'.join(map(str, e.path))}: {e.message}" for e in inner)
                print(f"{records_path}:{number}: {why}\n  {line.strip()}")
    if count == 0:
        print(f"{records_path}: no records")
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
