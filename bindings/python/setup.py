"""Builds the extension module vintrel._vintrel over libvintrel's static library.

libvintrel is C++ built by the project's CMake files, which hold the one definition of its
sources, flags, generated headers (vintrel.h with the version, the error line's address)
and floating-point guard. build_ext therefore does not compile those sources itself: it
configures the C++ project with CMake and builds its target vintrel_static (libvintrel.a,
position-independent), then links the module's C source against it. The module needs no
libvintrel.so at run time.

Where the C++ project is: native/ in an sdist (the sdist command copies it there), else
the checkout two folders up. VINTREL_LIBRARY_BUILD names a CMake build folder where
vintrel_static is already built (lib/libvintrel.a, include/vintrel/vintrel.h) to link
against that instead; VINTREL_CMAKE_ARGS adds arguments to the configure step (say
-DVINTREL_DOCS_URL=...). VINTREL_WARNINGS_AS_ERRORS=1 makes the module's warnings errors.

Two builds of the same sources give the same wheel and the same sdist: the module is
compiled without debugging information (which would hold the temporary folder's name),
the wheel's time stamps come from SOURCE_DATE_EPOCH (1980-01-01 when it is unset), and
the sdist is written in a fixed order, owned by root, with every time stamp
SOURCE_DATE_EPOCH and a gzip header without name or time.
"""
import gzip
import os
import re
import shlex
import shutil
import subprocess
import tarfile
from pathlib import Path

import setuptools
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent

# The time stamps of an unset SOURCE_DATE_EPOCH: 1980-01-01 00:00:00 UTC, the earliest
# that a zip file (the wheel) holds. wheel's bdist_wheel reads the variable; without it,
# it would take each file's modification time, which differs from build to build.
os.environ.setdefault("SOURCE_DATE_EPOCH", "315532800")

# What the C++ project's configure step reads; copied into the sdist's native/.
NATIVE_ENTRIES = ["CMakeLists.txt", "LICENSE", "README.md", "CHANGELOG.md", "cmake", "include", "src", "packaging"]
NATIVE_GLOBS = ["docs/*.in"]


def license_metadata() -> dict[str, str]:
    """The licence, MIT, in the form the building setuptools takes without a warning: an
    SPDX expression (the License-Expression field) from setuptools 77 on, which calls
    the older forms, a table in pyproject.toml and the licence classifier, deprecated;
    the License field before it (Debian 12 has setuptools 66), which knows no
    expression."""
    if int(setuptools.__version__.split(".")[0]) >= 77:
        return {"license_expression": "MIT"}
    return {"license": "MIT"}


def native_project() -> Path:
    for candidate in (HERE / "native", HERE.parent.parent):
        if (candidate / "CMakeLists.txt").is_file() and (candidate / "src" / "library" / "library.cpp").is_file():
            return candidate
    raise SystemExit(f"vintrel: the C++ project is neither in {HERE / 'native'} nor in {HERE.parent.parent}")


def project_version() -> str:
    """The version of project(VERSION) in the C++ project's CMakeLists.txt."""
    text = (native_project() / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*vintrel\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
    if found is None:
        raise SystemExit("vintrel: no project(vintrel VERSION x.y.z) in CMakeLists.txt")
    return found.group(1)


class BuildExtension(build_ext):
    """Links the module against libvintrel.a, built by CMake unless VINTREL_LIBRARY_BUILD names one."""

    def build_extension(self, ext: Extension) -> None:
        build = self.library_build()
        ext.include_dirs.append(str(build / "include"))
        ext.extra_objects.append(str(build / "lib" / "libvintrel.a"))
        super().build_extension(ext)

    def library_build(self) -> Path:
        given = os.environ.get("VINTREL_LIBRARY_BUILD")
        if given:
            build = Path(given).resolve()
            for needed in ("lib/libvintrel.a", "include/vintrel/vintrel.h"):
                if not (build / needed).is_file():
                    raise SystemExit(f"vintrel: VINTREL_LIBRARY_BUILD={given} has no {needed}: "
                                     "build its target vintrel_static first")
            return build
        build = Path(self.build_temp).resolve() / "libvintrel"
        # Only the library: the other faces' folders are not in the sdist's native/.
        configure = ["cmake", "-S", str(native_project()), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DVINTREL_BUILD_TESTS=OFF", "-DVINTREL_ENTRY=hosted", "-DVINTREL_STATIC=OFF",
                     "-DVINTREL_BUILD_SQLITE=OFF", "-DVINTREL_BUILD_POSTGRESQL=OFF"]
        configure += shlex.split(os.environ.get("VINTREL_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        for command in (configure,
                        ["cmake", "--build", str(build), "--target", "vintrel_static", "--parallel", jobs]):
            print("vintrel:", shlex.join(command), flush=True)
            subprocess.run(command, check=True)
        return build


def reproducible_tarball(archive: Path, base_dir: str, epoch: int) -> None:
    """Writes base_dir (a folder, relative to the current one) into archive as a .tar.gz
    that depends only on the files' names, contents and modes: entries sorted by path,
    owner and group 0 without names, no write bit for group and others, every time stamp
    epoch, and the gzip header without file name and time (as gzip -n)."""
    paths = [Path(base_dir)]
    for folder, folders, files in os.walk(base_dir):
        paths += [Path(folder) / name for name in folders + files]
    paths.sort(key=lambda path: path.parts)
    with open(archive, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as zipped, \
            tarfile.open(fileobj=zipped, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for path in paths:
            info = tar.gettarinfo(str(path), arcname=path.as_posix())
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            info.mtime = epoch
            info.mode &= ~0o022
            if info.isreg():
                with open(path, "rb") as contents:
                    tar.addfile(info, contents)
            else:
                tar.addfile(info)


class SourceDistribution(sdist):
    """Adds the C++ project's sources as native/, so that the sdist builds on its own, and
    writes the .tar.gz reproducibly (reproducible_tarball)."""

    def make_archive(self, base_name, format, root_dir=None, base_dir=None, owner=None, group=None):  # noqa: A002
        if format != "gztar" or root_dir is not None or base_dir is None:
            return super().make_archive(base_name, format, root_dir, base_dir, owner, group)
        archive = Path(base_name + ".tar.gz")
        archive.parent.mkdir(parents=True, exist_ok=True)
        reproducible_tarball(archive, base_dir, int(os.environ["SOURCE_DATE_EPOCH"]))
        return str(archive)

    def make_release_tree(self, base_dir: str, files: list[str]) -> None:
        super().make_release_tree(base_dir, files)
        source = native_project()
        target = Path(base_dir) / "native"
        ignore = shutil.ignore_patterns("__pycache__", "*.pyc")
        for entry in NATIVE_ENTRIES:
            path = source / entry
            if path.is_dir():
                shutil.copytree(path, target / entry, ignore=ignore)
            else:
                target.mkdir(parents=True, exist_ok=True)
                shutil.copy2(path, target / entry)
        for pattern in NATIVE_GLOBS:
            for path in sorted(source.glob(pattern)):
                (target / path.parent.relative_to(source)).mkdir(parents=True, exist_ok=True)
                shutil.copy2(path, target / path.relative_to(source))


# Not -Wpedantic: the CPython API keeps functions in void * (PyType_Slot, PyModuleDef_Slot).
warnings = ["-Wall", "-Wextra"]
if os.environ.get("VINTREL_WARNINGS_AS_ERRORS") == "1":
    warnings.append("-Werror")

setup(
    version=project_version(),
    **license_metadata(),
    package_dir={"": "src"},
    packages=["vintrel"],
    package_data={"vintrel": ["py.typed", "*.pyi"]},
    exclude_package_data={"vintrel": ["*.c"]},
    zip_safe=False,
    ext_modules=[
        Extension(
            "vintrel._vintrel",
            sources=["src/vintrel/_vintrel.c"],
            extra_compile_args=["-std=c11", "-g0", *warnings],
            # The library's own symbols stay inside the module; only PyInit__vintrel is
            # exported. -s: no symbol table, as with debugging information. Full RELRO, as
            # for libvintrel.so.
            extra_link_args=["-Wl,--exclude-libs,ALL", "-g0", "-s", "-Wl,-z,relro", "-Wl,-z,now"],
        )
    ],
    cmdclass={"build_ext": BuildExtension, "sdist": SourceDistribution},
)
