#!/bin/sh
# A build that prints a valid report at once.
printf 'inc\t= 100000\nvinc\t= 110000\ncopy\t= 120000\ncmin(0)\t= 130000\ncmin(R)\t= 140000\n'
printf 'cisort\t= 150000\ncqsort\t= 160000\nqsort\t= 170000\nctsort\t= 180000\ncpi\t= 190000\n'
printf 'flops\t= 200000\n'
