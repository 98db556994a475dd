/* SPDX-License-Identifier: ISC */
/*
 * Formatted output for the bare kernels: the console's and the one the
 * assertion routine renders its reports with.  Just enough of printf:
 * %s, %d, %u, %x, %c and %%, with a field width and the 0 flag.  An
 * unknown conversion is shown as itself, so that a report with one never
 * looks right by accident.
 */
#include "kernel.h"

/* Where the formatter's bytes go: the console, or a bounded buffer. */
struct sink {
	char	*buf;		/* NULL: the console */
	size_t	size, len;
};

static void
put(struct sink *s, char c)
{
	if (s->buf == NULL) {
		if (c == '\n')
			cons_putc('\r');
		cons_putc(c);
	} else if (s->len + 1 < s->size)
		s->buf[s->len] = c;
	s->len++;
}

static void
put_number(struct sink *s, u32 v, unsigned int base, int negative,
    int width, char pad)
{
	char digits[12];
	int n = 0;

	do {
		digits[n++] = "0123456789abcdef"[v % base];
		v /= base;
	} while (v != 0);
	if (negative)
		width--;
	if (negative && pad == '0')
		put(s, '-');
	for (; width > n; width--)
		put(s, pad);
	if (negative && pad != '0')
		put(s, '-');
	while (n > 0)
		put(s, digits[--n]);
}

static void
format(struct sink *s, const char *fmt, va_list ap)
{
	for (; *fmt != '\0'; fmt++) {
		const char *start = fmt;
		char pad = ' ';
		int width = 0;

		if (*fmt != '%') {
			put(s, *fmt);
			continue;
		}
		if (*++fmt == '0')
			pad = '0';
		for (; *fmt >= '0' && *fmt <= '9'; fmt++)
			width = width * 10 + (*fmt - '0');
		switch (*fmt) {
		case 's': {
			const char *str = va_arg(ap, const char *);

			if (str == NULL)
				str = "(null)";
			for (; *str != '\0'; str++, width--)
				put(s, *str);
			for (; width > 0; width--)
				put(s, ' ');
			break;
		}
		case 'd': {
			int v = va_arg(ap, int);

			put_number(s, v < 0 ? -(u32)v : (u32)v, 10, v < 0,
			    width, pad);
			break;
		}
		case 'u':
			put_number(s, va_arg(ap, u32), 10, 0, width, pad);
			break;
		case 'x':
			put_number(s, va_arg(ap, u32), 16, 0, width, pad);
			break;
		case 'c':
			put(s, (char)va_arg(ap, int));
			break;
		case '%':
			put(s, '%');
			break;
		default:
			/* shown as written; a format ending in '%' stops */
			for (; start <= fmt && *start != '\0'; start++)
				put(s, *start);
			if (*fmt == '\0')
				return;
			break;
		}
	}
}

void
kvprintf(const char *fmt, va_list ap)
{
	struct sink s = { NULL, 0, 0 };

	format(&s, fmt, ap);
}

void
kprintf(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	kvprintf(fmt, ap);
	va_end(ap);
}

size_t
kvsnprintf(char *buf, size_t size, const char *fmt, va_list ap)
{
	struct sink s = { buf, size, 0 };

	format(&s, fmt, ap);
	if (size > 0)
		buf[s.len < size ? s.len : size - 1] = '\0';
	return s.len;
}

size_t
ksnprintf(char *buf, size_t size, const char *fmt, ...)
{
	va_list ap;
	size_t len;

	va_start(ap, fmt);
	len = kvsnprintf(buf, size, fmt, ap);
	va_end(ap);
	return len;
}

/*
 * The compiler may call these for copies and clears of its own.  It must
 * not turn their loops back into calls of themselves.
 */
#define NO_LIBCALLS	__attribute__((__optimize__("no-tree-loop-distribute-patterns")))

NO_LIBCALLS void *
memcpy(void *dst, const void *src, size_t n)
{
	unsigned char *d = dst;
	const unsigned char *p = src;

	while (n-- > 0)
		*d++ = *p++;
	return dst;
}

NO_LIBCALLS void *
memset(void *dst, int c, size_t n)
{
	unsigned char *d = dst;

	while (n-- > 0)
		*d++ = (unsigned char)c;
	return dst;
}

int
kstrcmp(const char *a, const char *b)
{
	while (*a != '\0' && *a == *b)
		a++, b++;
	return (unsigned char)*a - (unsigned char)*b;
}
