// Linked with one floor's whole library and the floors below it, and never run: the link
// fails when that floor calls or reads anything of a floor above it.
int main()
{
    return 0;
}
