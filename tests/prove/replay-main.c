/* SPDX-License-Identifier: ISC */
/*
 * replay-main: runs teskns_strncmp once on a counterexample of the proof,
 * under qemu-ppc, with nothing else around it: no C library, the
 * strings mapped where the counterexample puts them.
 *
 * Standard input holds "N A1 B1 A2 B2" in hex: n, each string's address
 * and its bytes, or only the address 0 for a null string.  Standard output gets
 * "result R" and, for each call of teskns_kern_assert, "report" and its
 * five values, one a line.  tests/prove/replay runs it under qemu-ppc,
 * which logs every instruction of the library's code (replay.lds puts it
 * apart), and prove --judge reads that log against the contract.
 */
typedef unsigned long ulong;

int teskns_strncmp(const char *s1, const char *s2, ulong n);

/*
 * Calls teskns_strncmp with every register the ABI makes it keep set to
 * a value of its own (r14-r31 to 0x5eed00NN, CR2-CR4 to a, b, c), so that
 * one it changes shows in the log at its return; and gives the caller
 * its own back.
 */
int call_routine(const char *s1, const char *s2, ulong n);
__asm__(".globl call_routine\n"
	"call_routine:\n"
	"\tstwu 1,-96(1)\n"
	"\tmflr 0\n"
	"\tstw 0,100(1)\n"
	"\tstmw 14,16(1)\n"
	"\tmfcr 0\n"
	"\tstw 0,12(1)\n"
	"\t.irp r,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n"
	"\tlis \\r,0x5eed\n"
	"\tori \\r,\\r,\\r\n"
	"\t.endr\n"
	"\tlis 0,0x00ab\n"
	"\tori 0,0,0xc000\n"
	"\tmtcrf 0x38,0\n"
	"\tbl teskns_strncmp\n"
	"\tlwz 0,12(1)\n"
	"\tmtcrf 0x38,0\n"
	"\tlmw 14,16(1)\n"
	"\tlwz 0,100(1)\n"
	"\tmtlr 0\n"
	"\taddi 1,1,96\n"
	"\tblr\n");

static long sys(long nr, long a, long b, long c, long d, long e, long f)
{
	register long r0 __asm__("r0") = nr;
	register long r3 __asm__("r3") = a;
	register long r4 __asm__("r4") = b;
	register long r5 __asm__("r5") = c;
	register long r6 __asm__("r6") = d;
	register long r7 __asm__("r7") = e;
	register long r8 __asm__("r8") = f;
	__asm__ __volatile__("sc\n\tbns+ 1f\n\tneg %1,%1\n1:"
			     : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6), "+r"(r7), "+r"(r8)
			     :
			     : "cr0", "ctr", "r9", "r10", "r11", "r12", "memory");
	return r3;
}

enum { SYS_exit = 1, SYS_read = 3, SYS_write = 4, SYS_mmap = 90 };

static void put(const char *s)
{
	ulong n = 0;
	while (s[n])
		n++;
	sys(SYS_write, 1, (long)s, (long)n, 0, 0, 0);
}

static void put_number(long v)
{
	char buf[24], *p = buf + sizeof buf;
	int neg = v < 0;
	ulong u = neg ? -(ulong)v : (ulong)v;
	*--p = 0;
	do
		*--p = (char)('0' + u % 10);
	while (u /= 10);
	if (neg)
		*--p = '-';
	put(p);
}

static void fail(const char *why)
{
	put("error ");
	put(why);
	put("\n");
	sys(SYS_exit, 2, 0, 0, 0, 0, 0);
}

static char input[1 << 16];
static ulong at, size;

static int hexdigit(char c)
{
	return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

static const char *token(void)
{
	while (at < size && (input[at] == ' ' || input[at] == '\n'))
		at++;
	if (at >= size)
		fail("the case ends early");
	const char *t = &input[at];
	while (at < size && input[at] != ' ' && input[at] != '\n')
		at++;
	input[at++] = 0;
	return t;
}

static ulong number(void)
{
	const char *t = token();
	ulong v = 0;
	if (t[0] == '0' && t[1] == 'x')
		t += 2;
	for (; *t; t++) {
		int d = hexdigit(*t);
		if (d < 0)
			fail("a number that is not hex");
		v = v << 4 | (ulong)d;
	}
	return v;
}

/* The pages mapped so far, so that two strings may share one. */
static ulong mapped[64];
static int nmapped;

static void map(ulong from, ulong to)
{
	for (ulong page = from & ~0xfffUL; page < to; page += 0x1000) {
		int have = 0;
		for (int i = 0; i < nmapped; i++)
			have |= mapped[i] == page;
		if (have)
			continue;
		if (nmapped == 64)
			fail("too many pages");
		/* PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS |
		 * MAP_FIXED_NOREPLACE: never over what qemu or the program
		 * holds. */
		long r = sys(SYS_mmap, (long)page, 0x1000, 3, 0x22 | 0x100000, -1, 0);
		if ((ulong)r != page)
			fail("cannot map the string's page");
		mapped[nmapped++] = page;
	}
}

/* A string of the case: its address, its bytes put there. */
static const char *string(void)
{
	ulong a = number();
	if (!a)
		return 0;
	const char *hex = token();
	ulong len = 0;
	while (hex[len])
		len++;
	if (len % 2)
		fail("bytes of odd length");
	map(a, a + len / 2 + 1);
	for (ulong i = 0; i < len / 2; i++) {
		int h = hexdigit(hex[2 * i]), l = hexdigit(hex[2 * i + 1]);
		if (h < 0 || l < 0)
			fail("bytes that are not hex");
		((volatile char *)a)[i] = (char)(h << 4 | l);
	}
	return (const char *)a;
}

void teskns_kern_assert(const char *fmt, ...)
{
	__builtin_va_list ap;
	__builtin_va_start(ap, fmt);
	const char *word = __builtin_va_arg(ap, const char *);
	const char *cond = __builtin_va_arg(ap, const char *);
	const char *file = __builtin_va_arg(ap, const char *);
	int line = __builtin_va_arg(ap, int);
	__builtin_va_end(ap);
	put("report\n");
	put(fmt);
	put("\n");
	put(word);
	put("\n");
	put(cond);
	put("\n");
	put(file);
	put("\n");
	put_number(line);
	put("\n");
}

void replay(void)
{
	long r;
	while ((r = sys(SYS_read, 0, (long)(input + size), (long)(sizeof input - 1 - size), 0, 0, 0)) > 0)
		size += (ulong)r;
	ulong n = number();
	const char *s1 = string();
	const char *s2 = string();
	put("start\n");
	int result = call_routine(s1, s2, n);
	put("result ");
	put_number(result);
	put("\n");
	sys(SYS_exit, 0, 0, 0, 0, 0, 0);
}

__asm__(".globl _start\n"
	"_start:\n"
	"\tclrrwi 1,1,4\n"
	"\tstwu 1,-16(1)\n"
	"\tbl replay\n");
