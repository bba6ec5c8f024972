/* A program that embeds Python, as a host application does, and runs one
 * script in it with the arguments that follow: the texmill package must
 * load its library and register with Pillow there as in python3. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s SCRIPT [ARGUMENT]...\n", argv[0]);
        return 2;
    }
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.parse_argv = 0;
    PyStatus status = PyConfig_SetBytesArgv(&config, argc - 1, argv + 1);
    if (!PyStatus_Exception(status)) {
        status = Py_InitializeFromConfig(&config);
    }
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        Py_ExitStatusException(status);
    }
    FILE* script = fopen(argv[1], "r");
    if (script == NULL) {
        perror(argv[1]);
        return 2;
    }
    const int failed = PyRun_SimpleFileExFlags(script, argv[1], 1, NULL);
    if (Py_FinalizeEx() < 0) {
        return 1;
    }
    return failed ? 1 : 0;
}
