// Gives back a constant zero and touches no state.
int Fixture() {
    return 0;
}
