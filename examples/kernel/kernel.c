/* SPDX-License-Identifier: ISC */
/*
 * The smallest kernel that uses libtesk, for qemu's bamboo machine (an
 * AMCC 440EP): a console on the first UART, the assertion routine that
 * the library calls, and a few comparisons whose results it prints.
 */
#include <stdarg.h>

#include <libtesk.h>

/* The first UART, a 16550, which qemu's bamboo maps one to one. */
#define UART0		((volatile unsigned char *)0xef600300)
#define UART_THR	0	/* transmitter holding register */
#define UART_LSR	5	/* line status register */
#define UART_LSR_THRE	0x20	/* the holding register is empty */

#define SPRN_DBCR0	308
#define DBCR0_RST_SYSTEM 0x30000000

static void
cons_putc(char c)
{
	if (c == '\n')
		cons_putc('\r');
	while ((UART0[UART_LSR] & UART_LSR_THRE) == 0)
		;
	UART0[UART_THR] = (unsigned char)c;
}

/* Just enough of printf for the library's reports: %s and %d. */
static void
cons_vprintf(const char *fmt, va_list ap)
{
	for (; *fmt != '\0'; fmt++) {
		if (*fmt != '%') {
			cons_putc(*fmt);
			continue;
		}
		switch (*++fmt) {
		case 's':
			for (const char *s = va_arg(ap, const char *); *s != '\0'; s++)
				cons_putc(*s);
			break;
		case 'd': {
			int d = va_arg(ap, int);
			unsigned int u = d < 0 ? -(unsigned int)d : (unsigned int)d;
			char digits[10];
			int n = 0;

			if (d < 0)
				cons_putc('-');
			do
				digits[n++] = (char)('0' + u % 10);
			while ((u /= 10) != 0);
			while (n > 0)
				cons_putc(digits[--n]);
			break;
		}
		default:		/* shown as it is, %% among them */
			cons_putc(*fmt);
			break;
		}
	}
}

static void
cons_printf(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	cons_vprintf(fmt, ap);
	va_end(ap);
}

/* Called by the library only for a null string pointer; it may return. */
void
teskns_kern_assert(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	cons_vprintf(fmt, ap);
	va_end(ap);
	cons_putc('\n');
}

#define SHOW(s1, s2, n)							\
	cons_printf("teskns_strncmp(%s, %s, %s) = %d\n", #s1, #s2, #n,	\
	    teskns_strncmp(s1, s2, n))

void
kmain(void)
{
	SHOW("abc", "abd", 3);
	SHOW("abc", "abd", 2);
	SHOW("abc", "ab", 10);
	SHOW("\xff", "\x01", 1);
	SHOW(NULL, "abc", 3);

	/* A system reset, which ends qemu when it runs with -no-reboot. */
	__asm__ volatile("mtspr %0, %1" :: "i"(SPRN_DBCR0), "r"(DBCR0_RST_SYSTEM));
	for (;;)
		;
}
