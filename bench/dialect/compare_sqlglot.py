#!/usr/bin/python3
# The case tables of tests/dialect/tst_dialect_functions.cpp run through Debian's sqlglot
# (python3-sqlglot, read "oracle", write "postgres") on a PostgreSQL database with the same
# fixture, each result compared with Oracle's as the test states it. Prints one line per case
# that is not right and the counts: right, wrong (rows without an error, but not Oracle's) and
# refused (sqlglot raised, or PostgreSQL rejected what it wrote); then what became of the
# statements that the translation refuses.
#   bench/dialect/compare_sqlglot.py "host=... dbname=..." [--dual]
# --dual first creates a one-row table DUAL, which sqlglot leaves in its output.
import re
import subprocess
import sys

USAGE = "Usage: bench/dialect/compare_sqlglot.py CONNINFO [--dual]\n"
if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
    (sys.stdout if len(sys.argv) > 1 else sys.stderr).write(USAGE + "Runs the case tables of tst_dialect_functions through "
                                                            "Debian's sqlglot on the PostgreSQL database of CONNINFO.\n")
    sys.exit(0 if len(sys.argv) > 1 else 2)

import sqlglot  # noqa: E402 (after --help, which needs no sqlglot)

ROOT = __file__.rsplit("/bench/", 1)[0]
SOURCE = ROOT + "/tests/dialect/tst_dialect_functions.cpp"

FIXTURE = """
drop schema if exists velto_ven cascade;
create schema velto_ven;
set datestyle = 'ISO, DMY';
create table velto_ven.pessoa(id integer, nome varchar(40), cpf varchar(14), grupo varchar(5),
  valor numeric(12,2), nascimento date, cadastro timestamp(0));
insert into velto_ven.pessoa values
  (1, 'Ana', '123.456.789-00', 'A', 10.5, '1990-01-31', '2026-12-15 10:30:00'),
  (2, 'bruno', null, 'A', -2.5, null, null),
  (3, 'Carla', '987.654.321-99', 'B', null, '2024-02-29', '2026-02-28 00:00:00'),
  (4, null, '111.222.333-44', 'B', 7, '2026-04-30', '2026-01-15 18:00:00'),
  (5, 'Élio', '555.666.777-88', 'A', 10.5, '1990-01-31', '2026-01-15 18:00:00');
"""


def literals(text):
    """The C++ string literals of a piece of source, adjacent ones joined."""
    out, i, current, joining = [], 0, None, False
    while i < len(text):
        c = text[i]
        if c == '"':
            j, s = i + 1, []
            while text[j] != '"':
                if text[j] == "\\":
                    j += 1
                s.append(text[j])
                j += 1
            piece = "".join(s)
            current = piece if current is None else current + piece
            i = j + 1
            continue
        if not c.isspace() and current is not None:
            out.append(current)
            current = None
        i += 1
    if current is not None:
        out.append(current)
    return out


def cases(source):
    body = source[source.index("oracleCases()"):source.index("struct Refusal")]
    found = []
    for m in re.finditer(r'\b(value|date|rows)\(', body):
        depth, j = 1, m.end()
        while depth:
            depth += {"(": 1, ")": -1}.get(body[j], 0) if body[j] != '"' else 0
            if body[j] == '"':   # skip the literal
                j += 1
                while body[j] != '"':
                    j += 2 if body[j] == "\\" else 1
            j += 1
        parts = literals(body[m.end():j - 1])
        kind, name = m.group(1), parts[0]
        if kind == "value":
            found.append((name, "select %s x from dual" % parts[1], [parts[2]]))
        elif kind == "date":
            found.append((name, "select to_char(%s, 'DD/MM/YYYY HH24:MI:SS') x from dual" % parts[1], [parts[2]]))
        else:
            found.append((name, parts[1], parts[2:]))
    return found


def refusals(source):
    body = source[source.index("refusals()"):source.index("} // namespace\n\nclass")]
    return [tuple(literals(m.group(0))) for m in re.finditer(r'\{"[^{}]*?\},', body, re.S)]


def psql(conninfo, sql):
    r = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-F", "|", "-P", "null=NULL", "-v", "ON_ERROR_STOP=1",
                        "-c", "set datestyle = 'ISO, DMY'", "-c", sql, conninfo],
                       capture_output=True, text=True)
    return r.returncode, r.stdout.splitlines(), r.stderr.strip()


def same(cell, expected):
    if cell == expected:
        return True
    try:
        return abs(float(cell) - float(expected)) < 1e-9
    except ValueError:
        pass
    m = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)(?: (\d\d:\d\d:\d\d))?", cell)
    if m:   # PostgreSQL's own date output against the layer's
        text = "%s/%s/%s" % (m.group(3), m.group(2), m.group(1))
        if m.group(4) and m.group(4) != "00:00:00":
            text += " " + m.group(4)
        return text == expected
    return False


def main():
    conninfo = sys.argv[1]
    source = open(SOURCE, encoding="utf-8").read()
    setup = FIXTURE + ("drop table if exists dual; create table dual (dummy varchar(1)); insert into dual values ('X');"
                       if "--dual" in sys.argv else "drop table if exists dual;")
    rc, _, err = psql(conninfo, setup)
    if rc:
        sys.exit(err)
    counts = {"right": 0, "wrong": 0, "refused": 0}
    for name, sql, expected in cases(source):
        try:
            written = sqlglot.transpile(sql, read="oracle", write="postgres")[0]
        except Exception as e:   # sqlglot refused it
            counts["refused"] += 1
            print("refused by sqlglot: %s: %s" % (name, str(e).splitlines()[0]))
            continue
        rc, rows, err = psql(conninfo, written)
        if rc:
            counts["refused"] += 1
            print("refused by PostgreSQL: %s: %s" % (name, err.splitlines()[0] if err else rc))
            continue
        good = len(rows) == len(expected) and all(
            len(r.split("|")) == len(e.split("|")) and all(same(c, x) for c, x in zip(r.split("|"), e.split("|")))
            for r, e in zip(rows, expected))
        if good:
            counts["right"] += 1
        else:
            counts["wrong"] += 1
            print("WRONG: %s: %s gives %s, Oracle %s" % (name, written, " / ".join(rows), " / ".join(expected)))
    print("cases: %d right, %d wrong, %d refused" % (counts["right"], counts["wrong"], counts["refused"]))
    ran = raised = rejected = 0
    for name, sql, _message in refusals(source):
        try:
            written = sqlglot.transpile(sql, read="oracle", write="postgres")[0]
        except Exception:
            raised += 1
            continue
        rc, _, _ = psql(conninfo, written)
        if rc:
            rejected += 1
        else:
            ran += 1
            print("ran: %s: %s" % (name, written))
    print("statements the translation refuses: sqlglot raised %d, PostgreSQL rejected %d, ran %d" % (raised, rejected, ran))


main()
