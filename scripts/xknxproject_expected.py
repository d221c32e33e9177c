#!/usr/bin/env python3
"""Reduces xknxproject's expected readings of its test projects to what
trelo-cli's test compares: for every group address its type and its linked
objects (device, number, types).

Run once when the projects are copied in:
    scripts/xknxproject_expected.py STUBS_DIR tests/ets/fixtures/xknxproject NAME...
STUBS_DIR is xknxproject's test/resources/stubs; NAME.json there becomes
NAME.expected.json here.

xknxproject gives an address only its own datapoint type and an object only
the types that its instance, reference or object writes. trelo-cli also
gives an object without any its size's type, and an address without one of
its own the type that its objects agree on; both rules are applied here to
xknxproject's objects, so that the test compares trelo-cli's reading of the
project with xknxproject's, not with itself.
"""
import json
import pathlib
import sys

SIZE_TYPES = {"1 Bit": "DPT-1", "2 Bit": "DPT-2", "4 Bit": "DPT-3"}


def type_text(dpt):
    return f"DPT-{dpt['main']}" if dpt["sub"] is None else f"DPST-{dpt['main']}-{dpt['sub']}"


def object_types(com_object):
    types = [type_text(dpt) for dpt in com_object["dpts"]]
    if not types and com_object.get("object_size") in SIZE_TYPES:
        types = [SIZE_TYPES[com_object["object_size"]]]
    return types


def linked_type(type_lists):
    type_lists = [types for types in type_lists if types]
    if not type_lists:
        return None
    shared = [t for t in type_lists[0] if all(t in types for types in type_lists[1:])]
    if len(shared) == 1:
        return shared[0]
    mains = {t.split("-")[1] for types in type_lists for t in types}
    return f"DPT-{mains.pop()}" if len(mains) == 1 else None


def device_key(address):
    return tuple(int(part) for part in address.split("."))


def reduce(stub):
    objects = stub["communication_objects"]
    result = {}
    for address, group_address in stub["group_addresses"].items():
        linked = sorted((objects[key] for key in group_address["communication_object_ids"]),
                        key=lambda o: (device_key(o["device_address"]), o["number"]))
        reduced = [{"device": o["device_address"], "number": o["number"], "types": object_types(o)} for o in linked]
        own = group_address["dpt"]
        result[address] = {
            "type": type_text(own) if own else linked_type([o["types"] for o in reduced]),
            "objects": reduced,
        }
    return result


def main():
    stubs, target, names = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3:]
    for name in names:
        stub = json.loads((stubs / f"{name}.json").read_text(encoding="utf-8"))
        text = json.dumps(reduce(stub), indent=1, ensure_ascii=False, sort_keys=True) + "\n"
        (target / f"{name}.expected.json").write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
