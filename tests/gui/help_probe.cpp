// Stands in for a wizard program: the build puts the help pages beside it,
// where a wizard's Help button looks for them.
int main()
{
    return 0;
}
