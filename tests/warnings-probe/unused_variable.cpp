// A warning that is no error unless TAVIMO_WERROR is on.
int Answer() {
    int unused = 0;
    return 42;
}
