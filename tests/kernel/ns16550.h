/* SPDX-License-Identifier: ISC */
/*
 * Polled output on a 16550 UART whose registers are one byte apart, as
 * on the e500's and the 440's: wait for the transmitter's holding
 * register to be empty, then write the byte.  The firmware or qemu has
 * set the line up; a kernel's own driver would set the divisor.
 */
#ifndef NS16550_H
#define NS16550_H

#define UART_THR	0	/* transmitter holding register */
#define UART_LSR	5	/* line status register */
#define UART_LSR_THRE	0x20	/* the holding register is empty */

static inline void
ns16550_putc(volatile unsigned char *uart, int c)
{
	while ((uart[UART_LSR] & UART_LSR_THRE) == 0)
		;
	uart[UART_THR] = (unsigned char)c;
	__asm__ volatile("eieio" ::: "memory");
}

#endif /* !NS16550_H */
